# What `make install` and `cmake --install` put where. On Linux: the
# program, its manual page and its documents, in the usual places under
# the prefix. For Windows: the program and a Chinese readme side by side,
# the contents of the zip a user unpacks and double-clicks.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS course-select RUNTIME DESTINATION .)
  install(FILES packaging/windows/readme.txt DESTINATION .)
  return()
endif()

# Manual pages and changelogs are kept compressed; -n keeps the name and
# time out of the file, so the same text always gives the same bytes.
find_program(GZIP gzip)
function(course_select_compressed source out_var)
  if(NOT GZIP)
    set(${out_var} ${source} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(name ${source} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/compressed
    COMMAND ${GZIP} -9 -n -c ${source} > ${compressed}
    DEPENDS ${source}
    VERBATIM)
  set(${out_var} ${compressed} PARENT_SCOPE)
endfunction()
course_select_compressed(${PROJECT_SOURCE_DIR}/docs/course-select.1 manual_page)
course_select_compressed(${PROJECT_SOURCE_DIR}/packaging/debian/changelog changelog)
add_custom_target(compressed_documents ALL DEPENDS ${manual_page} ${changelog})

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/course-select)
install(TARGETS course-select RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the packages') also drops the compiler's .comment,
# which only says which compiler built the program.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/course-select\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md packaging/debian/copyright ${changelog} DESTINATION ${doc_dir})
