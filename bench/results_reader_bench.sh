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
if [ ! -x "$oa" ] || ! command -v python3 >/dev/null; then
    echo "oa analyse, large results file: skipped (needs $oa and python3)"
    exit 0
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
python3 bench/large_results.py "$dir"

# Wall time from the clock, CPU time (user + system) and peak RSS from the kernel's accounting
# of each finished child process.
python3 - "$oa" "$dir" <<'PY'
import os, resource, subprocess, sys, time
oa, d = sys.argv[1], sys.argv[2]
size = os.path.getsize(os.path.join(d, "res.csv"))
walls, cpus, kib = [], [], 0
for _ in range(5):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    t0 = time.perf_counter()
    subprocess.run([oa, "analyse", os.path.join(d, "exp.toml"), os.path.join(d, "res.csv")], check=True,
                   stdout=subprocess.DEVNULL)
    walls.append(time.perf_counter() - t0)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpus.append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    kib = max(kib, after.ru_maxrss)  # the largest child so far: every run is the same process
mb = size / 1e6
wall, cpu = min(walls), min(cpus)
rate, ratio = mb / wall, kib * 1024 / size
print(f"oa analyse, L50 x 20,000 replicates ({mb:.1f} MB results file), best of 5 whole processes:")
print(f"  wall {wall * 1000:.0f} ms = {rate:.0f} MB/s (goal 100 MB/s){'' if rate >= 100 else '  (missed)'}; "
      f"CPU {cpu * 1000:.0f} ms (user + system) = {mb / cpu:.0f} MB/s")
print(f"  peak RSS {kib / 1024:.1f} MiB = {ratio:.2f} x the file (goal at most 2 x){'' if ratio <= 2 else '  (missed)'}")
PY
