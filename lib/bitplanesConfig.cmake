# The CMake package of libbitplanes. find_package(bitplanes CONFIG) defines
# bitplanes::bitplanes, the shared library (not on WebAssembly, which has
# none), and bitplanes::bitplanes_static, the static one; linking either
# brings the directory of bitplanes.h.
include("${CMAKE_CURRENT_LIST_DIR}/bitplanesTargets.cmake")
