# Installing libbitplanes as C libraries are installed on Debian: the shared
# library and its SONAME link (component library), and for building against
# it (component development) the header, the link libbitplanes.so, the static
# library, a CMake package and a pkg-config file, the manual pages of section
# 3 and the library's guide. cmake/package.cmake makes them the packages libbitplanes1 and
# libbitplanes-dev.

# The libraries in Debian's multiarch directory (lib/x86_64-linux-gnu, ...),
# where Debian's own builds put them, whatever the prefix: GNUInstallDirs
# does so only for /usr, and a package is made from a build for /usr/local.
# A build directory configured before keeps GNUInstallDirs' "lib" in its
# cache: that one value is taken as unset.
if(CMAKE_LIBRARY_ARCHITECTURE AND (NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR}
                                   OR "$CACHE{CMAKE_INSTALL_LIBDIR}" STREQUAL "lib"))
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH
      "Object code libraries (lib/<multiarch>, as on Debian)" FORCE)
endif()
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The library's version, from its header, where a program compiled against it
# reads it.
file(STRINGS ${PROJECT_SOURCE_DIR}/lib/include/bitplanes.h versionlines
     REGEX "^#define BITPLANES_VERSION_(MAJOR|MINOR|PATCH) [0-9]+$")
string(REGEX REPLACE "[^;]*_MAJOR ([0-9]+);[^;]*_MINOR ([0-9]+);[^;]*_PATCH ([0-9]+)" "\\1.\\2.\\3"
       BITPLANES_LIBRARY_VERSION "${versionlines}")
if(NOT BITPLANES_LIBRARY_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "lib/include/bitplanes.h defines no BITPLANES_VERSION_MAJOR, _MINOR and _PATCH")
endif()

set(cmakedir ${CMAKE_INSTALL_LIBDIR}/cmake/bitplanes)
install(TARGETS libbitplanes-static EXPORT bitplanes ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT development INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TARGET libbitplanes)
  install(TARGETS libbitplanes EXPORT bitplanes
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                  NAMELINK_COMPONENT development
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/lib/include/bitplanes.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
install(EXPORT bitplanes NAMESPACE bitplanes:: FILE bitplanesTargets.cmake DESTINATION ${cmakedir}
        COMPONENT development)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/bitplanesConfigVersion.cmake
                                 VERSION ${BITPLANES_LIBRARY_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/lib/bitplanesConfig.cmake
              ${PROJECT_BINARY_DIR}/bitplanesConfigVersion.cmake
        DESTINATION ${cmakedir} COMPONENT development)

# bitplanes.pc names the prefix the files are installed under, which
# cmake --install --prefix may change after configuring: it is written as
# they are installed, in a folder of that install's own, since installs
# to other prefixes may run at once (the tests do).
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(pclibdir "${CMAKE_INSTALL_LIBDIR}")
  set(pcdir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
else()
  set(pclibdir "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(pcdir "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(pcincludedir "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(pcincludedir "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
install(CODE "set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
set(libdir [[${pclibdir}]])
set(includedir [[${pcincludedir}]])
set(version ${BITPLANES_LIBRARY_VERSION})
string(RANDOM LENGTH 16 run)
set(pcbuild [[${PROJECT_BINARY_DIR}/pkgconfig-]])
string(APPEND pcbuild \${run})
configure_file([[${PROJECT_SOURCE_DIR}/lib/bitplanes.pc.in]] \${pcbuild}/bitplanes.pc @ONLY)
file(INSTALL DESTINATION \"${pcdir}\" TYPE FILE FILES \${pcbuild}/bitplanes.pc)
file(REMOVE_RECURSE \${pcbuild})"
        COMPONENT development)

# The manual page of section 3, with the README's example, gzipped as Debian
# ships them, and a link to it under the name of each call that bitplanes.h
# declares, so that man bitplanes_transpose finds it.
configure_file(${PROJECT_SOURCE_DIR}/docs/bitplanes.3.in ${PROJECT_BINARY_DIR}/bitplanes.3.in @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man3/bitplanes.3.gz
                   COMMAND awk -f ${PROJECT_SOURCE_DIR}/docs/manexample.awk
                           ${PROJECT_SOURCE_DIR}/README.md bitplanes.3.in > bitplanes.3
                   COMMAND gzip -9n -c bitplanes.3 > man3/bitplanes.3.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/bitplanes.3.in ${PROJECT_SOURCE_DIR}/README.md
                           ${PROJECT_SOURCE_DIR}/docs/manexample.awk
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
add_custom_target(librarymanpage ALL DEPENDS ${PROJECT_BINARY_DIR}/man3/bitplanes.3.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man3)
file(STRINGS ${PROJECT_SOURCE_DIR}/lib/include/bitplanes.h declarations
     REGEX "^BITPLANES_API .*[a-z_]+\\(")
set(manlinks "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE ".*[ *](bitplanes_[a-z_]+)\\(.*" "\\1" call "${declaration}")
  file(CREATE_LINK bitplanes.3.gz ${PROJECT_BINARY_DIR}/man3/${call}.3.gz SYMBOLIC)
  list(APPEND manlinks ${PROJECT_BINARY_DIR}/man3/${call}.3.gz)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/man3/bitplanes.3.gz ${manlinks}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)
# The library's guide, docs/library.md, as the README of libbitplanes-dev's
# documentation, with the page it links (tests/installedlinks.sh checks
# that its links hold).
install(FILES ${PROJECT_SOURCE_DIR}/docs/library.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libbitplanes-dev RENAME README.md
        COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/docs/methods.md
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libbitplanes-dev COMPONENT development)

# The Debian packages libbitplanes1 and libbitplanes-dev, made with the
# program's (cmake/package.cmake), each with the copyright file and the
# changelog that Debian asks of every package. (WebAssembly has no shared
# library, and no package.)
if(NOT TARGET libbitplanes)
  return()
endif()
get_target_property(soversion libbitplanes SOVERSION)
set(runtimepackage libbitplanes${soversion})
list(APPEND CPACK_COMPONENTS_ALL library development)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${runtimepackage})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libbitplanes-dev)
# Multi-Arch: same, so that the packages of several architectures install
# side by side, as a cross build needs: every file the architectures share
# is the same in each, and the rest lie in the multiarch directory. cpack
# writes no such field; it is given after Source's value, on a line of its
# own.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SOURCE "bitplanes\nMulti-Arch: same")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SOURCE "bitplanes\nMulti-Arch: same")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${runtimepackage} (= ${PROJECT_VERSION})")
set(about "libbitplanes transposes any number of little-endian elements of any width
into their bit planes, and back, a whole array in one call or in parts into
the same planes, with the fastest method of the processor it runs on,
chosen once at run time.")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION
    "bit-plane transposition of little-endian elements, both ways
${about}
Bit planes are what compressors of typed data, image codecs and column
stores work on.
.
This package holds the shared library.")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "bit-plane transposition of little-endian elements: development files
${about}
.
This package holds what a program is built with: the header bitplanes.h,
the static library, the files pkg-config and CMake's find_package read, the
manual page of the calls and the library's guide.")
# What the package tells dpkg: the symbols a program may use and the least
# version of the package that has each (symbols, and shlibs for tools that
# read only that), and that the library cache is to be rebuilt (triggers).
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/${runtimepackage}/symbols
    ${PROJECT_SOURCE_DIR}/packaging/${runtimepackage}/shlibs
    ${PROJECT_SOURCE_DIR}/packaging/${runtimepackage}/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${runtimepackage} COMPONENT library
        EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/libbitplanes-dev COMPONENT development
        EXCLUDE_FROM_ALL)
