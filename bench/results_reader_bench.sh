#!/usr/bin/env bash
# `oa analyse` on a large results file, as a simulation study writes one: an L50 experiment
# with 20,000 replicates per run (about 9.6 MB), written by bench/large_results.py, analysed the
# default way (a mean response, the error from the replicates). Prints the best of five whole
# processes: wall time and the rate in MB/s (the goal: 100 MB/s), CPU time (user + system,
# steadier when the machine is shared), and the peak resident memory beside the file's size
# (the goal: at most 2 x).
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
python3 bench/large_results.py "$dir"

bytes=$(stat -c %s "$dir/res.csv")
best_wall="" best_cpu="" rss=0
for _ in 1 2 3 4 5; do
    t0=$(date +%s%N)
    /usr/bin/time -f '%U %S %M' -o "$dir/time" "$oa" analyse "$dir/exp.toml" "$dir/res.csv" >/dev/null
    t1=$(date +%s%N)
    wall=$(((t1 - t0) / 1000))
    read -r user sys kb < <(tail -n 1 "$dir/time")
    cpu=$(python3 -c "print(round(($user + $sys) * 1e6))")
    if [ -z "$best_wall" ] || ((wall < best_wall)); then best_wall=$wall; fi
    if [ -z "$best_cpu" ] || ((cpu < best_cpu)); then best_cpu=$cpu; fi
    if ((kb > rss)); then rss=$kb; fi
done
python3 - "$bytes" "$best_wall" "$best_cpu" "$rss" <<'PY'
import sys
size, wall, cpu, kib = (int(a) for a in sys.argv[1:])
mb = size / 1e6
rate = mb / (wall / 1e6)
ratio = kib * 1024 / size
print(f"oa analyse, L50 x 20,000 replicates ({mb:.1f} MB results file), best of 5 whole processes:")
print(f"  wall {wall / 1000:.0f} ms = {rate:.0f} MB/s (goal 100 MB/s){'' if rate >= 100 else '  (missed)'}; "
      f"CPU {cpu / 1000:.0f} ms (user + system, 10 ms steps) = {mb / (cpu / 1e6):.0f} MB/s")
print(f"  peak RSS {kib / 1024:.1f} MiB = {ratio:.2f} x the file (goal at most 2 x){'' if ratio <= 2 else '  (missed)'}")
PY
