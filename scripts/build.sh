#!/usr/bin/env bash
# Configures and builds everything (plug-ins, render tool, tests, benchmarks) in build/.
# Usage: scripts/build.sh [extra cmake --build arguments, e.g. --target tonewarden-render]
# TW_BUILD_DIR, TW_JOBS and TW_CMAKE_ARGS (extra configure arguments) override the defaults.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR="${TW_BUILD_DIR:-build}"
JOBS="${TW_JOBS:-$(nproc)}"

# shellcheck disable=SC2086
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release ${TW_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS" "$@"
