# The Python package's tests, each file of python/tests/ a test of its own,
# run by Debian's pytest on the package as the build lays it out, with the
# build's library: on every build that runs on its own machine. Included by
# tests/CMakeLists.txt; cmake/python.cmake builds the package.
if(CMAKE_CROSSCOMPILING OR NOT TARGET libbitplanes)
  return()
endif()
set(suites module codec zarr)
if(NOT BITPLANES_SANITIZE)
  list(APPEND suites install pip)
endif()
if(BITPLANES_PACKAGE_CHECK)
  list(APPEND suites package)
endif()
set(environment PYTHONPATH=${BITPLANES_PYTHON_STAGE} LD_LIBRARY_PATH=$<TARGET_FILE_DIR:libbitplanes>
                BITPLANES_BUILD=${PROJECT_BINARY_DIR} BITPLANES_SOURCE=${PROJECT_SOURCE_DIR})
if(BITPLANES_SANITIZE)
  # Python is not instrumented: the sanitizer's run-time must be loaded
  # before it, and the interpreter's own allocations left unreported.
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE libasan OUTPUT_STRIP_TRAILING_WHITESPACE)
  list(APPEND environment LD_PRELOAD=${libasan} ASAN_OPTIONS=detect_leaks=0)
endif()
foreach(suite IN LISTS suites)
  if(TARGET bitplanes-python)
    add_test(NAME python.${suite}
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/run.py
                     ${CMAKE_CURRENT_LIST_DIR}/test_${suite}.py)
    set_tests_properties(python.${suite} PROPERTIES ENVIRONMENT "${environment}")
  else()
    add_test(NAME python.${suite}
             COMMAND sh -c "echo 'SKIPPED: the Python package is not built: no python3-dev'; exit 77")
  endif()
  set_tests_properties(python.${suite} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
