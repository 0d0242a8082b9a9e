#!/usr/bin/env bash
# Installs what is needed, builds the render tool and renders a demo phrase through the plug-in.
# Usage: scripts/demo.sh [output.wav] [more tonewarden-render options]
set -euo pipefail
cd "$(dirname "$0")/.."

out="${1:-demo.wav}"
shift || true

scripts/setup.sh
scripts/build.sh --target tonewarden-render
"${TW_BUILD_DIR:-build}/bin/tonewarden-render" --out "$out" "$@"
echo "demo: wrote $out"
