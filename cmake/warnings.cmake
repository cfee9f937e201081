# Warning flags for the project's own targets; presets make them errors
# (CMAKE_COMPILE_WARNING_AS_ERROR), so third-party code built alongside is
# held to its own flags.
function(bitplanes_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
endfunction()
