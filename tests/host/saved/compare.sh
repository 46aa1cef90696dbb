#!/usr/bin/env bash
# Runs the saved commands with this oa and compares everything they print and write with
# expected/, byte for byte. A deliberate change of output updates expected/ in the same
# commit (run.sh PATH/TO/oa tests/host/saved/expected).
#   tests/host/saved/compare.sh PATH/TO/oa
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
got=$(mktemp -d)
trap 'rm -rf "$got"' EXIT
"$here/run.sh" "$1" "$got/out"
diff -r "$here/expected" "$got/out"
echo "the saved outputs match: $(ls "$here/expected" | wc -l) commands"
