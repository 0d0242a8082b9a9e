#!/usr/bin/env bash
# Installs the open peer synthesizer the cost scripts measure against (Debian's synthv1-lv2) when
# it is missing. Sourced by peer-cost.sh and window-cpu.sh.
if ! dpkg-query -W -f='${Status}' synthv1-lv2 2>/dev/null | grep -q "install ok installed"; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    echo "installing synthv1-lv2" >&2
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends synthv1-lv2 >/dev/null
fi
