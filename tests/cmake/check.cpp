// One include, compiled as a folder's own sources are (tests/cmake/CMakeLists.txt).
#include QK4710_CHECK_HEADER
