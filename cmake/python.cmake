# The Python package bitplanes (python/): its C part built against the shared
# library for Debian's Python 3, on builds that run on their own machine;
# laid out in the build's python/ folder as it is installed, with the
# dist-info whose entry point numcodecs reads; installed where Debian's
# Python finds it under the prefix (component python), and made the Debian
# package python3-bitplanes. Without Python's headers (python3-dev) the rest
# builds, and the package's tests say why they skip.
set(BITPLANES_PYTHON_STAGE ${PROJECT_BINARY_DIR}/python)
if(CMAKE_CROSSCOMPILING OR NOT TARGET libbitplanes)
  return()
endif()
# Debian's own Python, whose numpy, numcodecs and Zarr the package is for,
# even where another (pyenv's, say) comes first on PATH.
if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3)
endif()
find_package(Python3 COMPONENTS Interpreter Development.Module)
if(NOT Python3_Development.Module_FOUND)
  message(STATUS "No Python package: no Python 3 headers (Debian's python3-dev)")
  return()
endif()

set(stage ${BITPLANES_PYTHON_STAGE})
python3_add_library(bitplanes-python MODULE WITH_SOABI ${PROJECT_SOURCE_DIR}/python/_bitplanes.c)
target_link_libraries(bitplanes-python PRIVATE libbitplanes)
set_target_properties(bitplanes-python PROPERTIES
                      OUTPUT_NAME _bitplanes C_STANDARD 11 C_EXTENSIONS OFF C_VISIBILITY_PRESET hidden
                      LIBRARY_OUTPUT_DIRECTORY ${stage}/bitplanes
                      # Installed as a file (below): the tests find the build's library by
                      # LD_LIBRARY_PATH, not by a path left in the module.
                      SKIP_BUILD_RPATH ON)
# Named to need the C library, as Debian's tools expect of every shared
# object, though it calls nothing of it but through Python.
target_link_options(bitplanes-python PRIVATE -Wl,-z,relro -Wl,-z,now
                    -Wl,--push-state,--no-as-needed,-lc,--pop-state)
bitplanes_warnings(bitplanes-python)
foreach(file __init__.py codec.py)
  configure_file(${PROJECT_SOURCE_DIR}/python/bitplanes/${file} ${stage}/bitplanes/${file} COPYONLY)
endforeach()
# The dist-info, as pip would write it, from pyproject.toml.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/pyproject.toml
                                                              ${PROJECT_SOURCE_DIR}/python/distinfo.py)
file(REMOVE_RECURSE ${stage}/bitplanes-${BITPLANES_LIBRARY_VERSION}.dist-info)
execute_process(COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/python/distinfo.py
                        ${PROJECT_SOURCE_DIR}/python/pyproject.toml ${BITPLANES_LIBRARY_VERSION} ${stage}
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "python/distinfo.py could not write the package's dist-info")
endif()

# Debian's Python finds packages in lib/python3/dist-packages under /usr, its
# own, and in lib/python3.X/dist-packages under /usr/local or any other
# prefix: chosen as the files are installed, since cmake --install --prefix
# (and cpack, for /usr) may change the prefix after configuring.
set(versioned python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR})
install(CODE "if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
  set(pythondir \"\${CMAKE_INSTALL_PREFIX}/lib/python3/dist-packages\")
else()
  set(pythondir \"\${CMAKE_INSTALL_PREFIX}/lib/${versioned}/dist-packages\")
endif()
file(INSTALL DESTINATION \"\${pythondir}\" TYPE DIRECTORY
     FILES [[${stage}/bitplanes-${BITPLANES_LIBRARY_VERSION}.dist-info]])
file(INSTALL DESTINATION \"\${pythondir}/bitplanes\" TYPE FILE
     FILES [[${stage}/bitplanes/__init__.py]] [[${stage}/bitplanes/codec.py]])
file(INSTALL DESTINATION \"\${pythondir}/bitplanes\" TYPE SHARED_LIBRARY
     FILES [[$<TARGET_FILE:bitplanes-python>]])
if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND [[${CMAKE_STRIP}]] \"\$ENV{DESTDIR}\${pythondir}/bitplanes/$<TARGET_FILE_NAME:bitplanes-python>\")
endif()"
        COMPONENT python)

# The Debian package python3-bitplanes, with the library's: the module for
# Debian's Python of this version, compiled on installing and its compiled
# files removed on removing, as Debian's Python packages are.
get_target_property(soversion libbitplanes SOVERSION)
list(APPEND CPACK_COMPONENTS_ALL python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-bitplanes)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SOURCE bitplanes)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-numcodecs, python3-zarr")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
    "bit-plane transposition of numpy arrays, and a codec for Zarr
The Python package bitplanes transposes numpy arrays of any dtype into their
bit planes, and back, with libbitplanes, and without holding the GIL. Its
numcodecs codec, bitplanes.codec.BitPlanes, does it to every chunk of a Zarr
array before a compressor, which packs the planes of slowly varying data
(samples, measurements, simulation fields) far better than the elements.")
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/python3-bitplanes/postinst
                                              ${PROJECT_SOURCE_DIR}/packaging/python3-bitplanes/prerm)
set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-bitplanes COMPONENT python
        EXCLUDE_FROM_ALL)
# Its Depends, read off the module as cpack runs (cmake/package.cmake
# includes this): the library at the version its shlibs file gives, the C
# library, Debian's Python of this version, and numpy.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/libbitplanes${soversion}/shlibs shlibs LIMIT_COUNT 1)
string(REGEX MATCH "^[^ ]+ [^ ]+ (.+)$" librarydepends "${shlibs}")
set(librarydepends "${CMAKE_MATCH_1}")
math(EXPR nextminor "${Python3_VERSION_MINOR} + 1")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pythondepends.cmake CONTENT
"set([[package_libbitplanes.so.${soversion}]] [[${librarydepends}]])
debdepends(\"$<TARGET_FILE:bitplanes-python>\" CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS)
string(APPEND CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
       [[, python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}~), python3 (<< ${Python3_VERSION_MAJOR}.${nextminor}), python3-numpy]])
")
