# Writes OUT: the page HTML with its style sheet CSS, its script JS, the ARM
# kernel's mapping MACHINECODE (JSON) and the two WebAssembly modules SIMD128
# and PORTABLE (in base64) inside it, so that the one file works opened from
# disk as well as served.
file(READ ${HTML} page)
file(READ ${CSS} style)
file(READ ${JS} script)
file(READ ${MACHINECODE} machinecode)

# The script and the style sheet go in without their comments, indentation
# and blank lines, which the page does not need (the source files keep
# them): a third of their size. Neither has a string that spans lines.
string(REGEX REPLACE "/\\*[^*]*\\*+([^/*][^*]*\\*+)*/" "" style "${style}")
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" script "\n${script}")
foreach(text style script)
  string(REGEX REPLACE "\n[ \t]+" "\n" ${text} "${${text}}")
  string(REGEX REPLACE "\n\n+" "\n" ${text} "${${text}}")
  string(STRIP "${${text}}" ${text})
endforeach()

# Replaces what with by in the page, failing if the page does not hold it.
function(put what by)
  string(FIND "${page}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${HTML} holds no ${what}")
  endif()
  string(REPLACE "${what}" "${by}" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

put("<link rel=\"stylesheet\" href=\"explorer.css\" />" "<style>\n${style}\n</style>")
put("<script src=\"explorer.js\"></script>" "<script>\n${script}\n</script>")
# No "</script" can end the JSON early: every < is written as its escape.
string(REPLACE "<" "\\u003c" machinecode "${machinecode}")
put("<script id=\"machinecode\" type=\"application/json\"></script>"
    "<script id=\"machinecode\" type=\"application/json\">${machinecode}</script>")
foreach(layer SIMD128 PORTABLE)
  execute_process(COMMAND base64 -w0 ${${layer}} OUTPUT_VARIABLE encoded RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot encode ${${layer}}")
  endif()
  string(TOLOWER ${layer} name)
  put("<script id=\"module-${name}\" type=\"application/wasm\"></script>"
      "<script id=\"module-${name}\" type=\"application/wasm\">${encoded}</script>")
endforeach()
file(WRITE ${OUT} "${page}")
