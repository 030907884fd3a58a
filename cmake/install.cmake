# What `make install` and `cmake --install` put where: the program, its
# manual page and its README, in the usual places under the prefix.
include(GNUInstallDirs)

# Manual pages are kept compressed; -n keeps the name and time out of the
# file, so the same page always gives the same bytes.
find_program(GZIP gzip)
if(GZIP)
  set(manual_page ${CMAKE_CURRENT_BINARY_DIR}/course-select.1.gz)
  add_custom_command(OUTPUT ${manual_page}
    COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/course-select.1 > ${manual_page}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/course-select.1
    VERBATIM)
  add_custom_target(manual_page ALL DEPENDS ${manual_page})
else()
  set(manual_page ${PROJECT_SOURCE_DIR}/docs/course-select.1)
endif()

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/course-select)
install(TARGETS course-select RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${doc_dir})
