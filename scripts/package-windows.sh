#!/usr/bin/env bash
# Builds the Windows package of one architecture:
#   scripts/package-windows.sh i686|x86_64
# gives build/packages/orvane-<version>-windows-<arch>.zip, built in build/mingw32 or
# build/mingw64 (BUILD_DIR names another folder). The zip holds one folder:
#   oa.exe, Orvane.dll, Halvex.dll       the program and the libraries, side by side
#   include/orvane.h, include/halvex.h   the declarations and exported names
#   lib/orvane.def, lib/halvex.def       the export tables (names and ordinals)
#   lib/libOrvane.dll.a, lib/libHalvex.dll.a   MinGW import libraries
#   examples/                            the example experiment and a C host with its build line
#   docs/                                the oa guide and the platform notes
# No import library for Microsoft's linker: see docs/platforms.md.
set -euo pipefail
cd "$(dirname "$0")/.."

case ${1:-} in
    i686) triple=i686-w64-mingw32 dir=${BUILD_DIR:-build/mingw32} ;;
    x86_64) triple=x86_64-w64-mingw32 dir=${BUILD_DIR:-build/mingw64} ;;
    *) echo "usage: $0 i686|x86_64" >&2; exit 2 ;;
esac
arch=$1
jobs=$(nproc 2>/dev/null || echo 2)
jobs=$((jobs < 2 ? jobs : 2))

cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/$triple.cmake" -DORVANE_BUILD_HOST=ON >/dev/null
cmake --build "$dir" -j "$jobs" --target orvane halvex oa

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$dir/CMakeCache.txt")
[ -n "$version" ] || { echo "package-windows.sh: no project version in $dir/CMakeCache.txt" >&2; exit 1; }
name=orvane-$version-windows-$arch
mkdir -p build/packages
stage=$(mktemp -d build/packages/.stage.XXXXXX)
trap 'rm -rf "$stage"' EXIT
root=$stage/$name
mkdir -p "$root/include" "$root/lib" "$root/examples/windows-host" "$root/docs"

cp "$dir/host/oa.exe" "$dir/Orvane.dll" "$dir/Halvex.dll" "$root/"
# Debug information stays in the build folder; the package gets the stripped files.
"$triple-strip" --strip-debug "$root/oa.exe" "$root/Orvane.dll" "$root/Halvex.dll"
cp include/orvane.h include/halvex.h "$root/include/"
cp platform/orvane.def platform/halvex.def "$dir/libOrvane.dll.a" "$dir/libHalvex.dll.a" "$root/lib/"
cp examples/bonding.toml examples/bonding-results.csv examples/dynamic.toml examples/dynamic-results.csv "$root/examples/"
cp examples/windows-host/host.c examples/windows-host/README.md "$root/examples/windows-host/"
cp docs/oa.md docs/platforms.md "$root/docs/"

zip=build/packages/$name.zip
rm -f "$zip"
# Every file dated alike, so the same sources give the same zip.
find "$root" -exec touch -h -d "@$(git log -1 --format=%ct 2>/dev/null || echo 0)" {} +
(cd "$stage" && find "$name" -print | LC_ALL=C sort | zip -q -X -D "$OLDPWD/$zip" -@)
echo "$zip"
