# 32-bit Windows (the host application's platform) with MinGW-w64:
#   cmake -S . -B build/mingw32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake
# ctest runs the programs with Debian's 32-bit Wine under qemu-i386 user emulation
# (scripts/wine32.sh), with a Wine prefix of its own inside the build folder, when qemu-user
# and wine32:i386 are installed; without them the suites are built and only the DLLs' export
# and import tables are checked. WINE32 may name another 32-bit Wine loader.
#
# Every start of a program there costs about a minute, so the suites are built into one
# program and run once (ORVANE_ONE_TEST_PROGRAM, tests/CMakeLists.txt).

set(MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

if(NOT DEFINED WINE32)
    find_program(WINE32 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
endif()
if(NOT DEFINED QEMU_I386)
    find_program(QEMU_I386 qemu-i386)
endif()
if(WINE32 AND QEMU_I386 AND EXISTS /usr/lib/i386-linux-gnu/wine/i386-windows/kernel32.dll)
    get_filename_component(_orvane_root ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        /usr/bin/env WINE32=${WINE32} QEMU_I386=${QEMU_I386} WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix32
        ${_orvane_root}/scripts/wine32.sh)
    set(ORVANE_ONE_TEST_PROGRAM ON)
endif()
