#!/usr/bin/env bash
# The main job: installs what the product needs (scripts/setup.sh product), builds the two
# libraries and the host program `oa` in build/native - nothing else, no tests and no tools -
# and runs `oa demo` on the bundled example. Extra arguments go to `oa demo`.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh product
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j "$(nproc 2>/dev/null || echo 2)" --target oa >/dev/null
exec build/native/host/oa demo "$@"
