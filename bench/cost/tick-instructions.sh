#!/usr/bin/env bash
# Instructions of one window timer tick and of the paint of what it asked to repaint, counted by
# callgrind in tw_bench's tickAndItsRepaint (a window painted as a host's window peer paints it).
# Each run of that benchmark starts with a paint of the whole window; two runs of different
# lengths let that paint be solved out, so the figures are per tick.
# Usage: bench/cost/tick-instructions.sh [BENCHMARK]   (default tickAndItsRepaint/voices_16$;
#        tickAndItsRepaint/host_playing_silence gives the tick alone: nothing is repainted)
set -euo pipefail
cd "$(dirname "$0")/../.."
benchmark="${1:-tickAndItsRepaint/voices_16$}"
command -v valgrind >/dev/null || { echo "tick-instructions: valgrind is missing; run scripts/setup.sh" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Highway's library reads the clock with RDTSCP as it loads, which valgrind refuses on some CPUs
# (see count-instructions.sh): a copy with RDTSC in its place.
hwy="$(ldd build/bin/tw_bench | awk '/libhwy\.so/ { print $3; exit }')"
if [ -n "$hwy" ]; then
    perl -0777 -pe 's/\x0f\x01\xf9/\x0f\x31\x90/g' "$hwy" >"$out/$(basename "$hwy")"
    export LD_LIBRARY_PATH="$out${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
fi

for minTime in 0.02 3; do
    valgrind --tool=callgrind --collect-atstart=no \
        --toggle-collect='(anonymous namespace)::tickAndItsRepaint(benchmark::State&, bool, bool)' \
        --callgrind-out-file="$out/$minTime.out" build/bin/tw_bench --benchmark_filter="$benchmark" \
        --benchmark_min_time="$minTime" >"$out/log" 2>&1 || { cat "$out/log" >&2; exit 1; }
done

python3 - "$out/0.02.out" "$out/3.out" <<'PY'
import re, sys

# Calls and inclusive instructions of the tick and of a paint, summed over their call sites.
def totals(path):
    names, sums, pending, counting = {}, {}, None, None
    for line in open(path):
        m = re.match(r'^(c?fn)=\((\d+)\)(?: (.*))?$', line.rstrip('\n'))
        if m:
            kind, ident, name = m.groups()
            if name:
                names[ident] = name
            pending = ident if kind == 'cfn' else None
            continue
        m = re.match(r'^calls=(\d+)', line)
        if m and pending:
            counting = pending
            calls, cost = sums.get(pending, (0, 0))
            sums[pending] = (calls + int(m.group(1)), cost)
            pending = None
            continue
        if counting:
            fields = line.split()
            calls, cost = sums[counting]
            sums[counting] = (calls, cost + (int(fields[1]) if len(fields) > 1 else 0))
            counting = None
    def of(name):
        return [sums[i] for i, n in names.items() if n == name and i in sums][0]
    return of('CorvelleAudioProcessorEditor::timerCallback()'), of('juce::Component::paintEntireComponent(juce::Graphics&, bool)')

(tA, TA), (pA, PA) = totals(sys.argv[1])
(tB, TB), (pB, PB) = totals(sys.argv[2])
if pB < tB:  # the ticks asked for no repaint (silence): only the whole-window paints ran
    print(f"a tick {TB / tB / 1e6:.3f} M instructions, nothing repainted ({tB} ticks)")
    sys.exit(0)
wA, wB = pA - tA, pB - tB   # whole-window paints of each run
perPaint = (PB * wA - PA * wB) / (tB * wA - tA * wB) if tB * wA != tA * wB else 0.0
print(f"a tick {TB / tB / 1e6:.3f} M instructions, the paint of its repaint {perPaint / 1e6:.3f} M, "
      f"together {(TB / tB + perPaint) / 1e6:.3f} M ({tB} ticks)")
PY
