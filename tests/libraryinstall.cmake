# The library as its users get it: installed as the README says, built
# against where cmake --install puts it, packaged for Debian, described by
# its manual page, and used by the compression example. Included by tests/CMakeLists.txt.

# A user's C and C++ programs, built outside the tree with find_package and
# with pkg-config, and run (through the emulator on a cross build): on the
# builds that package, whose library users get.
if(TARGET libbitplanes AND BITPLANES_PACKAGE_CHECK)
  set(consumercc ${CMAKE_C_COMPILER})
  set(consumercxx ${CMAKE_CXX_COMPILER})
  if(CMAKE_C_COMPILER_TARGET)
    string(APPEND consumercc " --target=${CMAKE_C_COMPILER_TARGET}")
    string(APPEND consumercxx " --target=${CMAKE_CXX_COMPILER_TARGET}")
  endif()
  set(toolchain -)
  if(CMAKE_CROSSCOMPILING)
    set(toolchain ${CMAKE_TOOLCHAIN_FILE})
  endif()
  add_test(NAME library.consumer
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/consumer.sh ${PROJECT_BINARY_DIR} "${consumercc}"
                   "${consumercxx}" ${CMAKE_READELF} ${toolchain} ${CMAKE_CROSSCOMPILING_EMULATOR})
  set_tests_properties(library.consumer PROPERTIES SKIP_RETURN_CODE 77)
  # That check itself, with stand-ins for the tools it reads; once is
  # enough, on this machine's build.
  if(hostbuild)
    add_test(NAME library.consumer.cases
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/consumercases.sh ${PROJECT_BINARY_DIR}
                     "${consumercc}" "${consumercxx}" ${CMAKE_READELF})
    set_tests_properties(library.consumer.cases PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()

# The C++ one also built here, with the project's warnings and clang-tidy,
# and run against the library as built: on every build, the sanitizers' and
# WebAssembly's (where it links the static library) too.
add_executable(bitplanes-consumer-cpp consumer/roundtrip.cpp)
if(TARGET libbitplanes)
  target_link_libraries(bitplanes-consumer-cpp PRIVATE libbitplanes)
else()
  target_link_libraries(bitplanes-consumer-cpp PRIVATE libbitplanes-static)
endif()
bitplanes_warnings(bitplanes-consumer-cpp)
add_test(NAME library.cpp_program
         COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:bitplanes-consumer-cpp>)

# The README's install and example, followed as written by an ordinary user
# in a copy of the source; it builds its own, so once is enough.
if(hostbuild)
  add_test(NAME docs.readme_install_as_a_user
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/readmeinstall.sh ${PROJECT_SOURCE_DIR})
  set_tests_properties(docs.readme_install_as_a_user PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The manual page: clean, and declaring the calls as the header does.
if(NOT CMAKE_CROSSCOMPILING AND NOT BITPLANES_SANITIZE)
  add_test(NAME docs.library_manpage
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/manpage.sh ${PROJECT_BINARY_DIR}/man3/bitplanes.3.gz)
  add_test(NAME docs.library_manpage_synopsis
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/librarysynopsis.sh
                   ${PROJECT_SOURCE_DIR}/lib/include/bitplanes.h
                   ${PROJECT_BINARY_DIR}/man3/bitplanes.3.gz)
  set_tests_properties(docs.library_manpage docs.library_manpage_synopsis
                       PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The packages libbitplanes1 and libbitplanes-dev, on the builds that package;
# the check itself on this machine's, rebuilt with known faults.
if(BITPLANES_PACKAGE_CHECK)
  set(dependantcc "")
  if(NOT CMAKE_CROSSCOMPILING)
    set(dependantcc ${CMAKE_C_COMPILER})
  endif()
  set(packageargs ${PROJECT_BINARY_DIR} ${debarch} $<TARGET_FILE:libbitplanes>
                  $<TARGET_FILE:libbitplanes-static> ${CMAKE_STRIP} ${CMAKE_READELF} ${dependantcc})
  add_test(NAME package.library
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/librarypackage.sh ${packageargs})
  set_tests_properties(package.library PROPERTIES SKIP_RETURN_CODE 77)
  if(NOT CMAKE_CROSSCOMPILING)
    add_test(NAME package.library.cases
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/librarypackagecases.sh ${packageargs})
    set_tests_properties(package.library.cases PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endif()

# The packages of two architectures side by side: an ARM build's beside
# this machine's, from the host preset's build (which tests/check.sh makes
# first), skipped where there is none; the check itself on this machine's
# packages beside themselves labelled for another architecture.
if(BITPLANES_PACKAGE_CHECK AND CMAKE_CROSSCOMPILING)
  add_test(NAME package.multiarch COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/multiarch.sh
                                          ${PROJECT_SOURCE_DIR}/build/host ${PROJECT_BINARY_DIR})
  set_tests_properties(package.multiarch PROPERTIES SKIP_RETURN_CODE 77)
elseif(BITPLANES_PACKAGE_CHECK)
  add_test(NAME package.multiarch.cases
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/multiarchcases.sh ${PROJECT_BINARY_DIR})
  set_tests_properties(package.multiarch.cases PROPERTIES SKIP_RETURN_CODE 77)
endif()

# The compression example on small files made by the test; skipped, saying
# why, where it is not built.
set(compress -)
if(TARGET bitplanes-compress)
  set(compress $<TARGET_FILE:bitplanes-compress>)
endif()
add_test(NAME example.compress
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/compress.sh ${compress} ${CMAKE_CROSSCOMPILING_EMULATOR})
set_tests_properties(example.compress PROPERTIES SKIP_RETURN_CODE 77)
# The guide's two programs, threads and stream, run as a reader runs them.
if(TARGET bitplanes-threads)
  add_test(NAME example.guide_programs
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/examples.py $<TARGET_FILE:bitplanes-threads>
                   $<TARGET_FILE:bitplanes-stream-small> ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
# That check itself, on the example's output changed; on this machine's build.
if(hostbuild AND TARGET bitplanes-compress)
  add_test(NAME example.compress.cases COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/compresscases.sh ${compress})
  set_tests_properties(example.compress.cases PROPERTIES SKIP_RETURN_CODE 77)
endif()
