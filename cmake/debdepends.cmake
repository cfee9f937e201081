# Included by cpack, through the project config file the build generates,
# with `program` (the ELF file to package) and `readelf` set: sets the Debian
# package's Depends from the shared libraries the program needs, each at the
# least version that defines every symbol version the program uses from it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
execute_process(COMMAND ${readelf} --dynamic --version-info --wide ${program}
                OUTPUT_VARIABLE info RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${readelf} cannot read ${program}")
endif()

# The Debian package of each shared library this program may need.
set(package_libc.so.6 libc6)

string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" lines "${info}")
set(depends "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" library "${line}")
  if(NOT DEFINED package_${library})
    message(FATAL_ERROR "${program} needs ${library}, which no Debian package is named for here")
  endif()
  # The version names the program needs of this library, from the version
  # needs section: "File: <library>" and then its "Name: GLIBC_x.y" lines.
  string(REGEX MATCH "File: ${library}  Cnt: [0-9]+\n(  0x[0-9a-f]+:   Name: [^\n]*\n)*" needs
         "${info}")
  string(REGEX MATCHALL "Name: GLIBC_[0-9.]+" names "${needs}")
  set(least "")
  foreach(name IN LISTS names)
    string(REPLACE "Name: GLIBC_" "" version "${name}")
    if(least STREQUAL "" OR version VERSION_GREATER least)
      set(least ${version})
    endif()
  endforeach()
  if(least STREQUAL "")
    list(APPEND depends "${package_${library}}")
  else()
    list(APPEND depends "${package_${library}} (>= ${least})")
  endif()
endforeach()
if(depends STREQUAL "")
  message(FATAL_ERROR "${program} needs no shared library: is it the program?")
endif()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}, read off ${program}")
