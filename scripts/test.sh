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
    # The tests' fixture writers leave their bytes in the seed folders.
    TW_FUZZ_SEEDS="$seeds" ASAN_OPTIONS=detect_leaks=0 run_ctest "$dir" 3600 >/dev/null || true
    for target in "$dir"/fuzz/*Fuzzer; do
      t=$(basename "$target")
      [ -n "$name" ] && [ "$name" != "$t" ] && continue
      mkdir -p "$seeds/$t" "$dir/corpus/$t"
      echo "fuzz: $t for ${seconds}s"
      "$target" "$dir/corpus/$t" "$seeds/$t" -max_total_time="$seconds" -rss_limit_mb=2048 \
        -artifact_prefix="$dir/crashes/$t-" -print_final_stats=1 2>&1 | tail -n 12
    done
    ;;
  *)
    echo "usage: scripts/test.sh [asan|tsan|fuzz [NAME] [SECONDS]]" >&2
    exit 2
    ;;
esac
