# bitplanes_budget(VAR FILE KEY...): the budgets in tests/budgets/FILE whose
# rows begin with the fields KEY..., each row's other fields joined by "="
# (CORE=LIMIT, or a ceiling alone), in VAR. A key with no row stops the
# configure: a build with no budget would have nothing to hold its figures
# to. The file's "compilers:" line names the compiler versions its budgets
# were measured with; a build by another version is told so, as its figures
# may differ. A change to the file configures the build again.
function(bitplanes_budget var file)
  set(path ${PROJECT_SOURCE_DIR}/tests/budgets/${file})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
  file(STRINGS ${path} lines)
  list(LENGTH ARGN keys)
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^# compilers: (.*)$")
      string(REGEX MATCH "${CMAKE_CXX_COMPILER_ID} ([0-9.]+)" measured "${CMAKE_MATCH_1}")
      if(measured AND NOT CMAKE_MATCH_1 VERSION_EQUAL CMAKE_CXX_COMPILER_VERSION)
        message(STATUS "tests/budgets/${file} was measured with ${measured}; this build's compiler "
                       "is ${CMAKE_CXX_COMPILER_VERSION}: a budget it fails may need measuring anew")
      endif()
      continue()
    endif()
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(SUBLIST fields 0 ${keys} key)
    if("${key}" STREQUAL "${ARGN}")
      list(SUBLIST fields ${keys} -1 value)
      list(JOIN value "=" value)
      list(APPEND found ${value})
    endif()
  endforeach()
  if(NOT found)
    list(JOIN ARGN " " key)
    message(FATAL_ERROR "tests/budgets/${file} has no budget for ${key}: measure it "
                        "(bench/cycles.sh) and add its rows")
  endif()
  set(${var} ${found} PARENT_SCOPE)
endfunction()
