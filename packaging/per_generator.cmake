# Read by cpack once for each generator: the Debian package holds the
# whole install of the Linux build and the files only a Debian package
# needs (the install component debian: its lintian overrides), in one
# package; the zip holds the cross-built Windows program, installed from
# its own build tree with its own rules, and nothing of the Linux build.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL Unspecified debian)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
endif()
if(CPACK_GENERATOR STREQUAL "ZIP")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_WINDOWS_BUILD_DIR};course_select;ALL;/")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-windows-x86_64")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
