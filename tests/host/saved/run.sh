#!/usr/bin/env bash
# Runs every command of commands.txt on the cases (the files in cases/ and the bundled examples'
# experiments and results sheets, side by side in one scratch folder) and keeps what each printed, its standard
# error, its exit code and every file it wrote, in OUT (one folder per command), so that two
# builds of oa can be compared byte for byte (diff -r).
#   tests/host/saved/run.sh PATH/TO/oa OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
oa=$(realpath "$1")
out=$2
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
# The starting files: the examples, then cases/ (whose files are the saved runs' own).
start=$(mktemp -d)
trap 'rm -rf "$start"' EXIT
cp "$here"/../../../examples/*.toml "$here"/../../../examples/*.csv "$start"/
cp "$here"/cases/* "$start"/
while IFS= read -r line; do
    case $line in ''|'#'*) continue ;; esac
    name=${line%%:*}
    args=${line#*: }
    work=$(mktemp -d)
    cp "$start"/* "$work"/
    mkdir -p "$out/$name"
    (cd "$work" && eval "\"$oa\" $args" >"$out/$name/stdout" 2>"$out/$name/stderr"; echo $? >"$out/$name/exit") || true
    # Every file the command wrote or changed.
    for f in $(cd "$work" && find . -type f | sort); do
        f=${f#./}
        if [ ! -f "$start/$f" ] || ! cmp -s "$start/$f" "$work/$f"; then
            mkdir -p "$out/$name/files/$(dirname "$f")"
            cp "$work/$f" "$out/$name/files/$f"
        fi
    done
    rm -rf "$work"
done <"$here/commands.txt"
