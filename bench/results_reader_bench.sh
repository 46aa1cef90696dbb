#!/usr/bin/env bash
# `oa analyse` on a large results file, as a simulation study writes one: an L50 experiment
# with 20,000 replicates per run (about 9.6 MB), generated here. Prints the best of five
# whole-process CPU times (user + system: the machine is shared, wall time drifts), the rate in
# MB/s and the peak resident memory beside the file's size.
#
# Usage: bench/results_reader_bench.sh [PATH/TO/oa]   (default build/bench/host/oa)
set -euo pipefail
cd "$(dirname "$0")/.."
oa=${1:-build/bench/host/oa}
if [ ! -x "$oa" ] || [ ! -x /usr/bin/time ] || ! command -v python3 >/dev/null; then
    echo "oa analyse, large results file: skipped (needs $oa, /usr/bin/time and python3)"
    exit 0
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

python3 - "$dir" <<'PY'
import os, random, sys
d = sys.argv[1]
factors = "".join(f'[[factors]]\nname = "X{c}"\ncolumn = {c}\nlevels = [1, 2, 3, 4, 5]\n' for c in range(1, 12))
with open(os.path.join(d, "exp.toml"), "w") as f:
    f.write('title = "Simulation study, 20,000 replicates per run"\narray = "L50_5_11"\nresponse = "mean"\n' + factors)
rng = random.Random(20000)
replicates = 20000
with open(os.path.join(d, "res.csv"), "w") as f:
    f.write("run," + ",".join(f"y{r}" for r in range(1, replicates + 1)) + "\n")
    for run in range(1, 51):
        centre = 40 + run % 7
        f.write(str(run) + "," + ",".join(f"{rng.gauss(centre, 3):.{5 + r % 2}f}" for r in range(replicates)) + "\n")
PY

bytes=$(stat -c %s "$dir/res.csv")
best=""
for _ in 1 2 3 4 5; do
    /usr/bin/time -f '%U %S %M' -o "$dir/time" "$oa" analyse "$dir/exp.toml" "$dir/res.csv" >/dev/null
    read -r user sys kb < <(tail -n 1 "$dir/time")
    us=$(python3 -c "print(round(($user + $sys) * 1e6))")
    if [ -z "$best" ] || ((us < best)); then best=$us; rss=$kb; fi
done
python3 - "$bytes" "$best" "$rss" <<'PY'
import sys
size, us, kib = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
mb = size / 1e6
print(f"oa analyse, L50 x 20,000 replicates ({mb:.1f} MB results file): {us / 1000:.0f} ms (best of 5, CPU time of the "
      f"whole process), {mb / (us / 1e6):.0f} MB/s, peak RSS {kib / 1024:.1f} MiB = {kib * 1024 / size:.2f} x the file"
      f" (goals: 100 MB/s, under 2 x)")
PY
