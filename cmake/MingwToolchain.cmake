# What the two MinGW-w64 toolchain files share: cross-builds the Qt-free core and its tests for
# Windows with the compilers of DIGIREC_MINGW_TRIPLE. The posix-threads compilers: the
# win32-threads ones have no std::mutex in GCC 12.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${DIGIREC_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DIGIREC_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DIGIREC_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${DIGIREC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Self-contained executables: no MinGW runtime DLLs to carry around.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
# Tests run under Wine (32-bit programs once wine32 is installed).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
