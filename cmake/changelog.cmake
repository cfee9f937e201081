# packaging/changelog, the one source of the release's date: its first entry
# must be the project's version, and its date dates the manual pages
# (BITPLANES_CHANGELOG_DATE, as YYYY-MM-DD) and what cpack writes
# (BITPLANES_CHANGELOG_EPOCH), as Debian's own tools date them.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog LIMIT_COUNT 1)
if(NOT changelog MATCHES "^bitplanes \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog starts \"${changelog}\": its first entry must be "
                      "version ${PROJECT_VERSION}, the project's")
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog signoff REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- [^>]*>  " "" changelogdate "${signoff}")
execute_process(COMMAND date -u -d "${changelogdate}" "+%s %F" OUTPUT_VARIABLE changelogdate
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT changelogdate MATCHES "^([0-9]+) ([0-9]+-[0-9]+-[0-9]+)$")
  message(FATAL_ERROR "packaging/changelog's last entry has no date that date(1) reads: \"${signoff}\"")
endif()
set(BITPLANES_CHANGELOG_EPOCH ${CMAKE_MATCH_1})
set(BITPLANES_CHANGELOG_DATE ${CMAKE_MATCH_2})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                       ${PROJECT_SOURCE_DIR}/packaging/changelog)
