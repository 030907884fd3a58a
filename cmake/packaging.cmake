# `make package`: a Debian package of the Linux program and, where the
# Windows program is cross-built, a zip of it for Windows users.
set(CPACK_PACKAGE_NAME course-select)
set(CPACK_PACKAGE_VENDOR "course-select developers")
set(CPACK_PACKAGE_CONTACT "course-select developers <course-select@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "keep students, courses and course selections in a Chinese console")
set(CPACK_PACKAGE_DESCRIPTION
  "An interactive console program, in Chinese, with which one person keeps\n\
an institution's students, its courses and which student has chosen which\n\
course. Numbered menus lead to the entry, lookup, listing, editing and\n\
removal of students and courses, to choosing a course and to a list of\n\
every selection. The data lives in memory for one run; the students and\n\
the courses are exported to student.txt and course.txt (GBK,\n\
tab-separated) in the working directory after every change. A UTF-8\n\
terminal gets UTF-8, any other one GBK.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A database file needs SQLite's library, which the program loads only
# when it opens one, so dpkg-shlibdeps does not see it: named here, from
# the version on which Debian's symbols file has every function it calls.
# A core feature's, so a dependency, not a recommendation.
set(sqlite_depends "libsqlite3-0 (>= 3.20.0)")
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # CPack adds what dpkg-shlibdeps finds to these.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${sqlite_depends}")
else()
  # For a machine without dpkg-dev: what dpkg-shlibdeps finds for the
  # program built by Debian 12's compiler.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 5), ${sqlite_depends}")
endif()

# A database on a PostgreSQL server needs libpq, which the program loads
# only then, so no tool sees it among the program's libraries.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libpq5")

set(CPACK_GENERATOR DEB)
if(windows_exe)
  list(APPEND CPACK_GENERATOR ZIP)
  set(CPACK_WINDOWS_BUILD_DIR ${CMAKE_BINARY_DIR}/windows)
endif()
# Each generator packages a different build: see the file.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/per_generator.cmake)
include(CPack)
