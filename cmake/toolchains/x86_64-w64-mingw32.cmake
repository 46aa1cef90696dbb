# 64-bit Windows with MinGW-w64, run under 64-bit Wine:
#   cmake -S . -B build/mingw64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
# ctest starts every test program through Wine, with a Wine prefix of its own inside the
# build folder. WINE64 may name another wine64 loader.

set(MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

if(NOT DEFINED WINE64)
    find_program(WINE64 wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
    find_program(WINE64 wine64)
endif()
if(WINE64)
    # No debug output, no offer to install Mono or Gecko when the prefix is created.
    set(CMAKE_CROSSCOMPILING_EMULATOR
        /usr/bin/env WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
        WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix ${WINE64})
endif()
