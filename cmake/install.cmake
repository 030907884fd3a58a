# What `make install` and `cmake --install` put where. On Linux: the
# program, its manual pages (English, and Chinese for a Chinese locale) and
# its documents, in the usual places under the prefix. For Windows: the
# program, a Chinese readme and the licence side by side, the contents of
# the zip a user unpacks and double-clicks.
include(GNUInstallDirs)

if(WIN32)
  install(TARGETS course-select RUNTIME DESTINATION .)
  install(FILES packaging/windows/readme.txt DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  return()
endif()

# Manual pages and changelogs are kept compressed; -n keeps the name and
# time out of the file, so the same text always gives the same bytes.
find_program(GZIP gzip)
# The compressed copy of a file of the source tree keeps its path there.
function(course_select_compressed source out_var)
  if(NOT GZIP)
    set(${out_var} ${PROJECT_SOURCE_DIR}/${source} PARENT_SCOPE)
    return()
  endif()
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/compressed/${source}.gz)
  get_filename_component(compressed_dir ${compressed} DIRECTORY)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed_dir}
    COMMAND ${GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/${source} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  set(${out_var} ${compressed} PARENT_SCOPE)
endfunction()
course_select_compressed(docs/course-select.1 manual_page)
course_select_compressed(docs/zh_CN/course-select.1 chinese_manual_page)
course_select_compressed(packaging/debian/changelog changelog)
add_custom_target(compressed_documents ALL DEPENDS ${manual_page} ${chinese_manual_page} ${changelog})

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
install(FILES ${chinese_manual_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/zh_CN/man1)
install(FILES README.md docs/database.md packaging/debian/copyright ${changelog} DESTINATION ${doc_dir})
# The Debian package alone says which lintian findings do not apply to it
# (see packaging/per_generator.cmake); make install leaves it out.
install(FILES packaging/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
  RENAME course-select COMPONENT debian EXCLUDE_FROM_ALL)
