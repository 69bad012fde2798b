# Cross-builds the Qt-free core and its tests for 32-bit Windows with MinGW-w64, for boards
# whose vendor library is a 32-bit DLL (a 64-bit program cannot load one).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DIGIREC_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
