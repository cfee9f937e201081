# Included by cpack, through the project config file the build generates,
# with `readelf` set: debdepends(ELF VARIABLE) sets VARIABLE, a Debian
# package's Depends, from the shared libraries ELF needs, each at the least
# version that defines every symbol version ELF uses from it.
# The Debian package of each shared library these programs and libraries may
# need.
set(package_libc.so.6 libc6)

function(debdepends elf variable)
  if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
  endif()
  execute_process(COMMAND ${readelf} --dynamic --version-info --wide ${elf}
                  OUTPUT_VARIABLE info RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${readelf} cannot read ${elf}")
  endif()

  string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" lines "${info}")
  set(depends "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE ".*\\[([^]]+)\\]" "\\1" library "${line}")
    if(NOT DEFINED package_${library})
      message(FATAL_ERROR "${elf} needs ${library}, which no Debian package is named for here")
    endif()
    # The version names it needs of this library, from the version needs
    # section: "File: <library>" and then its "Name: GLIBC_x.y" lines.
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
    message(FATAL_ERROR "${elf} needs no shared library, not even the C library")
  endif()
  list(JOIN depends ", " depends)
  message(STATUS "Depends: ${depends}, read off ${elf}")
  set(${variable} "${depends}" PARENT_SCOPE)
endfunction()
