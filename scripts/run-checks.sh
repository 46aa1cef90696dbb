#!/usr/bin/env bash
# Checks under load and abuse, each build in its own folder under build/:
#   asan      the whole test suite (ctest) under AddressSanitizer + UndefinedBehaviorSanitizer
#   tsan      the whole test suite under ThreadSanitizer (the thread suite among it)
#   valgrind  memcheck over every GoogleTest program of a native build
#   fuzz      each libFuzzer target over its committed corpus for FUZZ_SECONDS (default 60)
# Every step must end without a single report. Not run under the sanitizers, having nothing
# instrumented to run: ftables_generated_matches_committed (the F table generator, slow when
# instrumented), elf_export_rename (Python and a small library built with plain flags) and
# oa_planning_aids (it loads the design library into Python with ctypes, and an instrumented
# library cannot load into an uninstrumented interpreter; the plain builds run it).
# Run only under ASan+UBSan unless FULL=1: Evidence.WhereAllThreeValuesExistItIsThePlainChain,
# a million single-threaded lookups over the same code paths as the other Halvex cases, which
# takes many minutes under ThreadSanitizer and memcheck; and Find.EqualsTheLiteralScansForEveryPair,
# three million lookups against the reference scans (seconds natively, many minutes there).
#
#   FUZZ_SECONDS=10 scripts/run-checks.sh          all steps
#   CHECKS="asan fuzz" scripts/run-checks.sh       only these steps
set -euo pipefail
cd "$(dirname "$0")/.."

FUZZ_SECONDS=${FUZZ_SECONDS:-60}
CHECKS=${CHECKS:-"asan tsan valgrind fuzz"}
JOBS=${JOBS:-2}
SLOW_TESTS='^(ftables_generated_matches_committed|elf_export_rename|oa_planning_aids)$'
MILLION=Evidence.WhereAllThreeValuesExistItIsThePlainChain
EVERY_PAIR=Find.EqualsTheLiteralScansForEveryPair
if [ "${FULL:-0}" = 1 ]; then
    TSAN_SKIP=$SLOW_TESTS; GTEST_SKIP=
else
    TSAN_SKIP="$SLOW_TESTS|^$MILLION\$|^$EVERY_PAIR\$"; GTEST_SKIP="$MILLION:$EVERY_PAIR"
fi
started=$(date +%s)

step() { printf '\n==== %s (%ss so far)\n' "$*" "$(($(date +%s) - started))"; }
wanted() { [[ " $CHECKS " == *" $1 "* ]]; }

# A sanitizer report fails the program that makes it.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}

# Sanitized programs with a fixed address layout: clang 14's ThreadSanitizer cannot map its
# shadow memory when the kernel randomises mmap addresses too widely.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi

build() {  # build <preset> [targets...]
    local preset=$1
    shift
    cmake --preset "$preset" >/dev/null
    if (($#)); then
        cmake --build "build/$preset" -j "$JOBS" --target "$@"
    else
        cmake --build "build/$preset" -j "$JOBS"
    fi
}

if wanted asan; then
    step "AddressSanitizer + UndefinedBehaviorSanitizer: the test suite"
    build asan
    ctest --test-dir build/asan --output-on-failure -j "$JOBS" -E "$SLOW_TESTS"
fi

if wanted tsan; then
    step "ThreadSanitizer: the test suite"
    build tsan
    "${no_aslr[@]}" ctest --test-dir build/tsan --output-on-failure -j "$JOBS" -E "$TSAN_SKIP"
fi

if wanted valgrind; then
    step "valgrind memcheck: the GoogleTest programs of a native build"
    cmake -S . -B build/valgrind -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_BUILD_TESTS=ON >/dev/null
    cmake --build build/valgrind -j "$JOBS"
    # The programs behind the discovered GoogleTest cases.
    mapfile -t programs < <(ctest --test-dir build/valgrind --show-only=json-v1 | python3 -c '
import json, sys
seen = []
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if any(a.startswith("--gtest_filter=") for a in command[1:]) and command[0] not in seen:
        seen.append(command[0])
print("\n".join(seen))')
    ((${#programs[@]})) || { echo "no GoogleTest programs found" >&2; exit 1; }
    filter="-$GTEST_SKIP"
    for program in "${programs[@]}"; do
        echo "-- $program"
        # nouserintercepts: a program's own operator new (the failure-injection suite's) stays
        # in place; memcheck still sees every block through the malloc beneath it.
        valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect \
            --track-origins=yes --soname-synonyms=somalloc=nouserintercepts "$program" --gtest_brief=1 --gtest_filter="$filter"
    done
fi

if wanted fuzz; then
    step "libFuzzer: each target for ${FUZZ_SECONDS}s"
    build fuzz fuzz_targets
    for target in fuzz_catalogue fuzz_plan_table fuzz_statistics fuzz_halvex fuzz_experiment fuzz_results fuzz_workbench; do
        program=build/fuzz/fuzz/$target
        if [ ! -x "$program" ]; then
            echo "-- $target: skipped, not built (needs the oa_core target of host/)"
            continue
        fi
        echo "-- $target"
        # New inputs go to a scratch folder; the committed corpus is only read.
        scratch=build/fuzz/corpus/$target
        mkdir -p "$scratch" "fuzz/corpus/$target"
        log=build/fuzz/$target.log
        if ! "$program" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
            -artifact_prefix="build/fuzz/$target-" "$scratch" "fuzz/corpus/$target" >"$log" 2>&1; then
            tail -n 60 "$log" >&2
            echo "$target failed; the input is in build/fuzz/$target-*" >&2
            exit 1
        fi
        grep -E '^(Done [0-9]+ runs|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" || true
    done
fi

step "all checks passed"
