#!/usr/bin/env bash
# Sets "Init" beside an open peer synthesizer's default patch: Debian's synthv1-lv2 hosted through
# JUCE's LV2 host in the same live harness (48 kHz, 512-sample blocks, the 16-note chord pattern
# struck every 2 s) and counted the same way (callgrind instructions per second of audio, the
# measured render only). Installs synthv1-lv2 when it is missing, builds both cost tools into their
# own folder with the peer benchmark switched on (the default build never builds it), and prints
# the peer's figure and "Init"'s in ECO, STANDARD and STUDIO, each with its ratio to the peer.
# Usage: bench/cost/peer-cost.sh [SECONDS]   (default 4; TW_BUILD_DIR overrides build-peer,
#        TW_JOBS the build's jobs)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-4}"
build="${TW_BUILD_DIR:-build-peer}"

source bench/cost/install-peer.sh

TW_BUILD_DIR="$build" TW_JOBS="${TW_JOBS:-3}" \
    TW_CMAKE_ARGS="-DTW_PEER_BENCH=ON -DTW_BUILD_TESTS=OFF -DTW_BUILD_PLUGIN=OFF ${TW_CMAKE_ARGS:-}" \
    scripts/build.sh --target tonewarden-cost tonewarden-peer-cost >/dev/null

# The peer must sound in this harness, or its cost says nothing (the tool checks and says so).
"$build/bin/tonewarden-peer-cost" 0.1 2>/dev/null | head -1

results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT
pids=()
bench/cost/count-instructions.sh "peer" "$seconds" "$build/bin/tonewarden-peer-cost" "$seconds" >"$results/peer" &
pids+=($!)
for quality in eco standard studio; do
    bench/cost/count-instructions.sh "init $quality" "$seconds" \
        "$build/bin/tonewarden-cost" init "$quality" "$seconds" >"$results/$quality" &
    pids+=($!)
done
for pid in "${pids[@]}"; do
    wait "$pid"
done

awk '{ for (i = 1; i <= NF; ++i) if ($i == "=") rate[FILENAME] = $(i + 1); line[FILENAME] = $0 }
     END {
         peer = rate[ARGV[1]]
         print line[ARGV[1]]
         for (i = 2; i < ARGC; ++i)
             printf "%s (%.2fx the peer)\n", line[ARGV[i]], rate[ARGV[i]] / peer
     }' "$results/peer" "$results/eco" "$results/standard" "$results/studio"
