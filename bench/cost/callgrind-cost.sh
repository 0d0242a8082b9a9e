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

bench/cost/count-instructions.sh "$scenario $quality" "$seconds" "$tool" "$scenario" "$quality" "$seconds"
