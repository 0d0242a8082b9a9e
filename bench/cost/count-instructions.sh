#!/usr/bin/env bash
# Counts, under callgrind, the instructions a cost tool executes inside tw_cost_measured_render()
# (the measured render alone: no set-up, no tail before it) and prints them per second of audio.
# Usage: bench/cost/count-instructions.sh LABEL SECONDS TOOL [TOOL ARGUMENTS...]
set -euo pipefail

label="${1:?label}"
seconds="${2:?seconds of audio}"
shift 2
tool="${1:?tool}"
command -v valgrind >/dev/null || { echo "count-instructions: valgrind is missing; run scripts/setup.sh" >&2; exit 1; }

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Highway's library times its clock with RDTSCP as it loads, an instruction valgrind refuses on CPUs
# that do not announce it. Under valgrind the tool gets a copy with RDTSC in its place: the timer
# reading is all that changes, and nothing the measured render does reads it.
hwy="$(ldd "$tool" | awk '/libhwy\.so/ { print $3; exit }')"
if [ -n "$hwy" ]; then
    # Patched only when every such byte run is an RDTSCP the disassembler sees.
    instructions=$(objdump -d "$hwy" | grep -c $'\trdtscp' || true)
    runs=$(LC_ALL=C grep -a -o -P '\x0f\x01\xf9' "$hwy" | wc -l)
    if [ "$instructions" -gt 0 ] && [ "$instructions" = "$runs" ]; then
        perl -0777 -pe 's/\x0f\x01\xf9/\x0f\x31\x90/g' "$hwy" >"$out/$(basename "$hwy")"
        export LD_LIBRARY_PATH="$out${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    fi
fi

valgrind --tool=callgrind --collect-atstart=no --toggle-collect=tw_cost_measured_render \
    --callgrind-out-file="$out/callgrind.out" "$@" >"$out/log" 2>&1 \
    || { cat "$out/log" >&2; exit 1; }
total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/callgrind.out")
awk -v ir="$total" -v s="$seconds" -v label="$label" 'BEGIN {
    printf "%s: %.0f instructions in %s s of audio = %.2f M instructions per second\n", label, ir, s, ir / s / 1e6 }'
