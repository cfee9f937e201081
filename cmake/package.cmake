# Installing and packaging: the program in bin/, its manual page, and in the
# documentation directory a README for the program's users (docs/program.md)
# with the two figures it shows; nothing else. The project's own README and
# docs/ pages are for those who build it, and stay in the source tree.
# A Debian package (cpack -G DEB, or cpack --preset host, armhf or aarch64)
# adds what Debian asks of every package: a copyright file and a changelog.
include(GNUInstallDirs)

# The manual page, with the project's version, gzipped as Debian ships them:
# -n keeps the file's name and time out, so the same page gives the same bytes.
configure_file(${PROJECT_SOURCE_DIR}/docs/bitplanes.1.in ${PROJECT_BINARY_DIR}/bitplanes.1 @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/bitplanes.1.gz
                   COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/bitplanes.1 > bitplanes.1.gz
                   DEPENDS ${PROJECT_BINARY_DIR}/bitplanes.1
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
add_custom_target(manpage ALL DEPENDS ${PROJECT_BINARY_DIR}/bitplanes.1.gz)

install(TARGETS bitplanes RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(FILES ${PROJECT_BINARY_DIR}/bitplanes.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT program)
# The figures beside the README, as they are beside docs/program.md in the
# source tree, so that its links hold (tests/installedlinks.sh checks them).
install(FILES ${PROJECT_SOURCE_DIR}/docs/program.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME README.md COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/docs/road.svg ${PROJECT_SOURCE_DIR}/docs/planes.svg
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)

# The Debian package's own files, left out of a plain cmake --install.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)

# Debian's name for the architecture the build targets. For any other, a
# build still installs, but makes no package; one that is to check its
# package stops here, rather than hand the check no architecture.
set(debarch ${BITPLANES_DEBIAN_ARCH})
if(NOT debarch)
  if(BITPLANES_PACKAGE_CHECK)
    message(FATAL_ERROR "BITPLANES_PACKAGE_CHECK is on, but cmake/targets.cmake knows no Debian "
                        "architecture for the processor ${CMAKE_SYSTEM_PROCESSOR}: add its name "
                        "there (and its ELF machine to tests/package.sh)")
  endif()
  message(STATUS "No Debian package for ${CMAKE_SYSTEM_PROCESSOR}: cmake/targets.cmake knows no "
                 "architecture of Debian's for it")
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bitplanes)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# The program's package, bitplanes, of its two components; the library's
# components make packages of their own (cmake/library.cmake).
list(APPEND CPACK_COMPONENTS_ALL program debian)
set(CPACK_COMPONENT_PROGRAM_GROUP bitplanes)
set(CPACK_COMPONENT_DEBIAN_GROUP bitplanes)
set(CPACK_DEBIAN_BITPLANES_PACKAGE_NAME bitplanes)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${debarch})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_CONTACT "bitplanes developers <bitplanes@example.org>")
# Each package's summary is the first line of its description: cpack would
# put one CPACK_PACKAGE_DESCRIPTION_SUMMARY before every package's.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "bit-plane transpose of 16-bit data on byte vectors, step by step
bitplanes shows how to transpose 16-bit data into bit planes with the
byte-vector (NEON) unit of an ARM processor. It transposes a fixed test
vector of 256 elements into 16 planes of 256 bits, block by block, printing
the vectors each block is loaded into and the byte each pass gathers, then
the finished planes: the same 624 lines on every run and every processor.")
# The Depends lines are read off the program and the library as built, when
# cpack runs.
# The same tree makes the same package, byte for byte: cpack dates what it
# writes (archive members, file times) by SOURCE_DATE_EPOCH when it is set,
# and otherwise by the clock. Unless the caller sets it, it is the date of
# the changelog's last entry (cmake/changelog.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/cpackdepends.cmake)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/cpackdepends.cmake CONTENT
"set(readelf \"${CMAKE_READELF}\")
include(\"${PROJECT_SOURCE_DIR}/cmake/debdepends.cmake\")
debdepends(\"$<TARGET_FILE:bitplanes>\" CPACK_DEBIAN_BITPLANES_PACKAGE_DEPENDS)
debdepends(\"$<TARGET_FILE:libbitplanes>\" CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS)
include(\"${PROJECT_BINARY_DIR}/pythondepends.cmake\" OPTIONAL)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(ENV{SOURCE_DATE_EPOCH} ${BITPLANES_CHANGELOG_EPOCH})
endif()
")
include(CPack)
