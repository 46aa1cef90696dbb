#!/usr/bin/env bash
# Runs a 32-bit Windows program with Debian's 32-bit Wine under qemu-i386 user emulation, on
# a 64-bit kernel that starts no 32-bit code itself:
#   scripts/wine32.sh PROG.exe [ARG...]
#
# WINEPREFIX names the Wine prefix (default: ~/.wine32-orvane); it is made on first use.
# WINE32 may name another 32-bit Wine loader, QEMU_I386 another qemu-i386.
#
# Four things make the stack work:
#  - Wine re-executes its own loader, which the kernel cannot start: WINELOADERNOEXEC=1
#    keeps it in the process that qemu-i386 started.
#  - A child process (wineboot, or one the program starts) is started through the file
#    WINELOADER names: this script, which starts it the same way.
#  - wineboot cannot run, so the prefix is never initialised the usual way: it gets a
#    system32 folder with every 32-bit Windows-side file of the Wine installation.
#  - qemu-i386's default placement of the 32-bit guest space can leave no room for Wine's
#    shared user data at 0x7ffe0000 (seen on kernel 7.3: every start, even a static "hello",
#    ends with "failed to map the shared user data: c0000018"): QEMU_RESERVED_VA reserves the
#    whole guest space instead. Children started through WINELOADER inherit it.
# Each start costs about a minute of emulation; the program then runs at qemu speed.
set -euo pipefail

wine=${WINE32:-/usr/lib/wine/wine}
qemu=${QEMU_I386:-$(command -v qemu-i386 || true)}
dlls=${WINE32_DLLS:-/usr/lib/i386-linux-gnu/wine/i386-windows}

if [ $# -eq 0 ]; then
    echo "usage: $0 PROG.exe [ARG...]" >&2
    exit 2
fi
for need in "$wine" "$qemu" "$dlls"; do
    if [ -z "$need" ] || [ ! -e "$need" ]; then
        echo "wine32.sh: ${need:-qemu-i386} not found (install qemu-user and wine32:i386)" >&2
        exit 2
    fi
done

export WINEARCH=win32
export WINEPREFIX=${WINEPREFIX:-$HOME/.wine32-orvane}
export WINELOADERNOEXEC=1
export WINELOADER
WINELOADER=$(readlink -f "$0")
export WINEDEBUG=${WINEDEBUG:--all}
export QEMU_RESERVED_VA=${QEMU_RESERVED_VA:-0xffff0000}
# No offer to install Mono or Gecko.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# The prefix, made once: built beside its final place and renamed into it, so that programs
# started at the same time never see half of it.
system32=$WINEPREFIX/drive_c/windows/system32
if [ ! -e "$system32/kernel32.dll" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    staging=$(mktemp -d "$WINEPREFIX.new.XXXXXX")
    mkdir -p "$staging/drive_c/windows/system32" "$staging/drive_c/windows/temp"
    cp -r "$dlls"/. "$staging/drive_c/windows/system32/"
    if [ -d "$WINEPREFIX" ] && [ ! -e "$system32/kernel32.dll" ]; then
        # An empty or unfinished prefix from an earlier start: fill it in place.
        mkdir -p "$system32" "$WINEPREFIX/drive_c/windows/temp"
        cp -r "$dlls"/. "$system32/"
        rm -rf "$staging"
    elif ! mv -T "$staging" "$WINEPREFIX" 2>/dev/null; then
        rm -rf "$staging"   # another start made it first
    fi
fi

exec "$qemu" -L / "$wine" "$@"
