#!/usr/bin/env bash
# Installs what is needed, builds the render tool and renders the built-in phrase through a few
# factory presets, one WAV file each, so a new user hears what the synth does.
# Usage: scripts/demo.sh [output folder (default demo)] [more tonewarden-render options]
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-demo}"
shift || true

presets=(
    "Cinematic Ocean Pad"
    "Hyper Saw Lead"
    "Glass Bell"
    "Rubber Acid Bass"
    "Rolling Octave Arp"
    "Velvet Tremolo Keys"
)

scripts/setup.sh
scripts/build.sh --target tonewarden-render
mkdir -p "$out"
n=0
for preset in "${presets[@]}"; do
    n=$((n + 1))
    file="$out/$(printf '%02d' "$n")-${preset// /-}.wav"
    "${TW_BUILD_DIR:-build}/bin/tonewarden-render" --preset "$preset" --out "$file" "$@"
    echo "demo: wrote $file ($preset)"
done
