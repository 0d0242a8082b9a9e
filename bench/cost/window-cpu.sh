#!/usr/bin/env bash
# The window's CPU in a real host process: our VST3 and an open peer (Debian's synthv1-lv2, its
# own window) each opened in tonewarden-window-cost, a small JUCE host with a window of its own on
# a private Xvfb, fed from an audio thread at real-time pace (48 kHz, 512-sample blocks) with 4-note
# chords (struck every 2 s, held 1.5 s) and, separately, with silence. Each thread's time on the
# CPU comes from /proc/<pid>/task/*/schedstat over the measured span (after a 3 s warm-up); the
# window's figure is every thread but the host's audio thread, in % of one core. The runs of the
# four cases alternate, so a change in the machine's load reaches them alike; the median is shown.
# Usage: bench/cost/window-cpu.sh [SECONDS] [RUNS]   (default 20 s, 3 runs; TW_BUILD_DIR overrides
#        build, TW_JOBS the build's jobs; TW_WINDOW_COST_VERBOSE=1 prints every thread of every run)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds="${1:-20}"
runs="${2:-3}"
build="${TW_BUILD_DIR:-build}"

source bench/cost/install-peer.sh
TW_BUILD_DIR="$build" TW_JOBS="${TW_JOBS:-3}" \
    scripts/build.sh --target tonewarden-window-cost TonewardenPro_VST3 >/dev/null

ours="$build/TonewardenPro_artefacts/Release/VST3/Tonewarden Pro.vst3"
peer="http://synthv1.sourceforge.net/lv2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One run: a fresh home, presets and data folder (so no user library is scanned), a fresh display.
measure() {
    local plugin="$1" mode="$2" home
    home="$(mktemp -d "$work/home.XXXXXX")"
    HOME="$home" CW_PRESET_DIR="$home/presets" CW_DATA_DIR="$home/data" XDG_RUNTIME_DIR="$home" \
        tests/host/run-with-display.sh "$build/bin/tonewarden-window-cost" "$plugin" "$mode" "$seconds" 2>/dev/null \
        >"$home/out"
    [ "${TW_WINDOW_COST_VERBOSE:-0}" = 1 ] && cat "$home/out" >&2
    awk '/^window:/ { print $2 }' "$home/out"
}

for ((run = 1; run <= runs; ++run)); do
    for mode in play silence; do
        measure "$ours" "$mode" >>"$work/ours-$mode"
        measure "$peer" "$mode" >>"$work/peer-$mode"
    done
done

median() { sort -g "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
runs_of() { paste -sd' ' "$1"; }

echo "The window's threads (all but the host's audio thread), % of one core, median of $runs runs of $seconds s:"
for mode in play silence; do
    o="$(median "$work/ours-$mode")"
    p="$(median "$work/peer-$mode")"
    printf '%-8s Tonewarden Pro %5.2f %%  (runs: %s)\n' "$mode" "$o" "$(runs_of "$work/ours-$mode")"
    printf '%-8s synthv1        %5.2f %%  (runs: %s)\n' "$mode" "$p" "$(runs_of "$work/peer-$mode")"
    echo "$mode $o $p" >>"$work/medians"
done
awk '{ m[$1] = $2; p[$1] = $3 }
     END { printf "playing: %.2fx the still peer playing; silence: %.2fx the peer in silence\n",
                  m["play"] / p["play"], m["silence"] / p["silence"] }' "$work/medians"
