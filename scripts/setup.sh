#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Idempotent and quiet
# when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ccache
  juce-modules-source libzstd-dev
  libflac-dev libvorbis-dev libogg-dev libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libpng-dev libjpeg-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-inter
  libebur128-dev lilv-utils libxtst-dev
  valgrind
  libhwy-dev
  xvfb xauth x11-apps x11-utils imagemagick xdotool
  zip  # Info-ZIP, for the archives of the README's measured imports (the tests write their own)
  synthv1-lv2  # the open peer synthesizer the cost benchmarks measure against (bench/cost/)
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
