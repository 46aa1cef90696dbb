#!/usr/bin/env bash
# The main job: builds the libraries and the host program and runs the bundled example.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh product
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
if [ -x build/native/host/oa ]; then
    exec build/native/host/oa demo "$@"
fi
# Until the host program is built: the catalogue, read through the exported names.
python3 - build/native/liborvane.so <<'PY'
import ctypes, sys
lib = ctypes.CDLL(sys.argv[1])
titles = (ctypes.c_char_p * 11)()
getattr(lib, "@listTableTitle$qppc")(titles)
get_property = getattr(lib, "@getProperty$qpcrit2t2")
get_property.restype = ctypes.c_bool
for t in titles:
    c, l, r = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    get_property(t, ctypes.byref(c), ctypes.byref(l), ctypes.byref(r))
    print(f"{t.decode():10} runs {r.value:3}  levels {l.value}  columns {c.value:3}")
PY
