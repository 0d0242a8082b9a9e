#!/usr/bin/env bash
# Installs what is needed, builds everything and runs all tests.
#
#   scripts/test.sh                 the default run (CI): Release build in build/, every test
#   scripts/test.sh asan            the tests under AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)
#   scripts/test.sh tsan            the tests under ThreadSanitizer (build-tsan/)
#   scripts/test.sh fuzz [NAME] [S] the libFuzzer targets with clang (build-fuzz/), S seconds each (default 600)
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-}"
scripts/setup.sh

run_ctest() {
  ctest --test-dir "$1" --output-on-failure --parallel "${TW_JOBS:-$(nproc)}" --timeout "${2:-900}"
}

case "$mode" in
  "")
    scripts/build.sh
    run_ctest "${TW_BUILD_DIR:-build}"
    ;;
  asan|tsan)
    if [ "$mode" = asan ]; then san="address,undefined"; else san="thread"; fi
    dir="${TW_BUILD_DIR:-build-$mode}"
    TW_BUILD_DIR="$dir" TW_CMAKE_ARGS="-DTW_SANITIZE=$san -DTW_BUILD_BENCH=OFF" scripts/build.sh
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
    run_ctest "$dir" 3600
    ;;
  fuzz)
    name="${2:-}"
    seconds="${3:-${TW_FUZZ_SECONDS:-600}}"
    dir="${TW_BUILD_DIR:-build-fuzz}"
    CC=clang CXX=clang++ TW_BUILD_DIR="$dir" \
      TW_CMAKE_ARGS="-DTW_SANITIZE=address,undefined -DTW_BUILD_FUZZERS=ON -DTW_BUILD_BENCH=OFF -DTW_BUILD_PLUGIN=OFF" \
      scripts/build.sh
    seeds="$PWD/$dir/seeds"
    mkdir -p "$seeds" "$dir/crashes"
    # The tests' fixture writers leave their bytes in the seed folders: run them once, and again
    # only after a test executable was rebuilt (TW_FUZZ_SEED_RUN=0 skips the run).
    stamp="$seeds/.written"
    if [ "${TW_FUZZ_SEED_RUN:-1}" != 0 ] &&
       { [ ! -e "$stamp" ] || [ -n "$(find "$dir/tests" -maxdepth 1 -name 'tw_*_tests' -newer "$stamp")" ]; }; then
      echo "fuzz: running the tests to write the seed corpus (log: $dir/seed-run.log)"
      if ! TW_FUZZ_SEEDS="$seeds" ASAN_OPTIONS=detect_leaks=0 run_ctest "$dir" 3600 >"$dir/seed-run.log" 2>&1; then
        echo "fuzz: some tests failed in the seed run, see $dir/seed-run.log" >&2
      fi
      touch "$stamp"
    fi
    found=0
    for target in "$dir"/fuzz/*Fuzzer; do
      [ -x "$target" ] || continue
      t=$(basename "$target")
      [ -n "$name" ] && [ "$name" != "$t" ] && continue
      found=1
      mkdir -p "$seeds/$t" "$dir/corpus/$t"
      echo "fuzz: $t for ${seconds}s"
      "$target" "$dir/corpus/$t" "$seeds/$t" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -artifact_prefix="$dir/crashes/$t-" -print_final_stats=1 2>&1 | tail -n 12
    done
    if [ "$found" = 0 ]; then
      echo "fuzz: no target ${name:-at all} in $dir/fuzz" >&2
      exit 2
    fi
    ;;
  *)
    echo "usage: scripts/test.sh [asan|tsan|fuzz [NAME] [SECONDS]]" >&2
    exit 2
    ;;
esac
