#!/usr/bin/env bash
# Builds the benchmarks (Release, build/bench) and prints the ratios, each measured side by
# side in one run: Halvex's evidence and find against Boost.Math's F quantiles, Orvane's
# statistics against their lower bound, `oa analyse` on the bundled example and on a large
# results file as whole processes, and the time of a clean build of the product. Extra
# arguments go to the benchmark program (e.g. --benchmark_filter=Halvex).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS=${JOBS:-2}
REPETITIONS=${REPETITIONS:-5}

cmake --preset bench >/dev/null
cmake --build build/bench -j "$JOBS" --target orvane_bench >/dev/null
# The host program is optional here: its figure is skipped when it does not build.
cmake --build build/bench -j "$JOBS" --target oa >/dev/null 2>&1 || rm -f build/bench/host/oa

json=build/bench/bench.json
build/bench/bench/orvane_bench --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true \
    --benchmark_min_time=0.2 --benchmark_out="$json" --benchmark_out_format=json "$@" >/dev/null

echo "$(date -u +%Y-%m-%d), $(lscpu | sed -n 's/^Model name: *//p' | head -n 1), $(nproc) cores"
python3 - "$json" <<'PY'
import json, sys

runs = json.load(open(sys.argv[1]))["benchmarks"]
# Median CPU time of each benchmark (CPU time: the machine is shared, wall time drifts).
med = {}
allocs = {}
for b in runs:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"].split("/")[0]
    case = b.get("label", "")
    med[(name, case)] = b["cpu_time"]
    if "allocs" in b:
        allocs[(name, case)] = b["allocs"]

def ns(t):
    return f"{t / 1000:.2f} us" if t >= 1000 else f"{t:.1f} ns"

cases = [c for (n, c) in med if n == "Halvex_evidence"]
if cases:
    print("\nHalvex: three F quantiles with Boost.Math against evidence (3 finds) and one find (F001)")
    print(f"{'input':14} {'Boost x3':>10} {'evidence':>10} {'ratio':>7} {'goal':>6} {'find':>10}")
    for c in cases:
        boost, ev, fd = med[("Boost_quantiles", c)], med[("Halvex_evidence", c)], med[("Halvex_find", c)]
        goal = 100
        ratio = boost / ev
        print(f"{c:14} {ns(boost):>10} {ns(ev):>10} {ratio:6.0f}x {goal:5}x {ns(fd):>10}"
              + ("" if ratio >= goal else "  (missed)"))

titles = [c for (n, c) in med if n == "Orvane_bound"]
if titles:
    print("\nOrvane: each export against the lower bound (read results and Level matrix once, add)")
    print(f"{'export':18} {'array':9} {'time':>10} {'bound':>10} {'x bound':>8} {'allocs/call':>11}")
    for export in ["getAverage", "getSValue", "getInteractValue", "getPlanTable"]:
        for t in titles:
            key = ("Orvane_" + export, t)
            if key not in med:
                continue
            bound = med[("Orvane_bound", t)]
            print(f"{export:18} {t:9} {ns(med[key]):>10} {ns(bound):>10} {med[key] / bound:7.1f}x {allocs.get(key, 0):11.0f}")
PY

oa=build/bench/host/oa
if [ -x "$oa" ] && [ -f examples/bonding.toml ] && [ -f examples/bonding-results.csv ] && [ -x /usr/bin/time ]; then
    best=""
    for _ in 1 2 3 4 5; do
        t0=$(date +%s%N)
        /usr/bin/time -f '%M' -o build/bench/oa.time "$oa" analyse examples/bonding.toml examples/bonding-results.csv >/dev/null
        t1=$(date +%s%N)
        us=$(((t1 - t0) / 1000)); kb=$(tail -n 1 build/bench/oa.time)
        if [ -z "$best" ] || ((us < best)); then best=$us; rss=$kb; fi
    done
    echo
    echo "oa analyse examples/bonding.toml examples/bonding-results.csv: $((best / 1000)).$(printf %03d $((best % 1000))) ms (best of 5, whole process), peak RSS ${rss} KiB"
else
    echo
    echo "oa analyse: skipped (needs build/bench/host/oa, examples/bonding.toml and bonding-results.csv, /usr/bin/time)"
fi
echo
bench/results_reader_bench.sh "$oa"
echo
# Last: it builds the product again from scratch in build/bench-clean.
bench/build_time.sh "$JOBS"
