#!/usr/bin/env bash
# Writes N distinct Diva presets (the sounds of bench/ImportScaleBench.cpp: oscillator and filter
# models, cutoff and resonance vary) into DIR as "Preset <i>.h2p", to time tonewarden-import on them.
# Usage: bench/make-diva-library.sh N DIR
set -euo pipefail
n=${1:?usage: make-diva-library.sh N DIR}
dir=${2:?usage: make-diva-library.sh N DIR}
mkdir -p "$dir"
for ((i = 0; i < n; i++)); do
    printf '#AM=Diva\n#Vers=1\n#Endian=little\n#cm=OSC\nModel=%d\nTune2=7\nVol1=80\nVol2=60\nVol3=40\nShape1=1\nNoise=10\nOscMix=40\n#cm=VCF1\nModel=%d\nFreq=%d\nRes=%d\nKeyScl=50\n#cm=ENV1\nModel=1\nAtk=5\nDec=40\nSus=80\nRel=30\n#cm=ENV2\nAtk=10\nDec=45\nSus=20\nRel=35\n' \
        $((i % 5)) $(((i / 5) % 5)) $((30 + (i / 25) % 100)) $(((i / 2500) * 10)) > "$dir/Preset $i.h2p"
done
