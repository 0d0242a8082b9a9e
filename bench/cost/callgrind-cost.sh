#!/usr/bin/env bash
# Counts the instructions the plug-in executes per second of audio in one cost scenario, under
# callgrind (only the measured render is counted, not the set-up or the tail before it).
# Usage: bench/cost/callgrind-cost.sh SCENARIO QUALITY [SECONDS]   (SCENARIO heavy|init|idle,
#        QUALITY eco|standard|studio; build first: scripts/build.sh --target tonewarden-cost)
# TW_BUILD_DIR picks the build folder (default build).
set -euo pipefail
cd "$(dirname "$0")/../.."

scenario="${1:?scenario: heavy, init or idle}"
quality="${2:?quality: eco, standard or studio}"
seconds="${3:-10}"
tool="${TW_BUILD_DIR:-build}/bin/tonewarden-cost"
[ -x "$tool" ] || { echo "callgrind-cost: $tool is missing; build the tonewarden-cost target" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "callgrind-cost: valgrind is missing; run scripts/setup.sh" >&2; exit 1; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
valgrind --tool=callgrind --collect-atstart=no --toggle-collect=tw_cost_measured_render \
    --callgrind-out-file="$out/callgrind.out" "$tool" "$scenario" "$quality" "$seconds" >"$out/log" 2>&1 \
    || { cat "$out/log" >&2; exit 1; }
total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind.out")
awk -v ir="$total" -v s="$seconds" -v sc="$scenario" -v q="$quality" 'BEGIN {
    printf "%s %s: %.0f instructions in %s s of audio = %.2f M instructions per second\n", sc, q, ir, s, ir / s / 1e6 }'
