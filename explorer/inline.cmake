# Writes OUT: the page HTML with its style sheet CSS, its script JS and the
# two WebAssembly modules SIMD128 and PORTABLE (in base64) inside it, so that
# the one file works opened from disk as well as served.
file(READ ${HTML} page)
file(READ ${CSS} style)
file(READ ${JS} script)

# Replaces what with by in the page, failing if the page does not hold it.
function(put what by)
  string(FIND "${page}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${HTML} holds no ${what}")
  endif()
  string(REPLACE "${what}" "${by}" page "${page}")
  set(page "${page}" PARENT_SCOPE)
endfunction()

put("<link rel=\"stylesheet\" href=\"explorer.css\" />" "<style>\n${style}</style>")
put("<script src=\"explorer.js\"></script>" "<script>\n${script}</script>")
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
