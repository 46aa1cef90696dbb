# 32-bit Windows (the host application's platform) with MinGW-w64:
#   cmake -S . -B build/mingw32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
# No emulator: 32-bit Windows code cannot run on this machine (64-bit kernel without 32-bit
# support, so no 32-bit Wine). The build checks the DLLs' export and import tables from the
# files; the suites are built but not registered with ctest.

set(MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
