#!/usr/bin/env bash
# Converting a 60-minute 16-bit mono 11025 Hz file to GSM 6.10 with
# VLWavCon.dll (under Wine) and with sox (Linux, its GSM support) on the same
# file in the same run; prints seconds of audio per second and the ratio.
# Usage: BUILD_DIR=build-x tools/bench-converter.sh [minutes]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/bench-common.sh"
minutes="${1:-60}"
bench_prepare wavcon_bench VLWavCon
secs=$((minutes * 60))

# Speech-like material: a few tones under pink noise, so the coder has work.
sox -n -r 11025 -b 16 -c 1 -e signed-integer "$work/source.wav" \
  synth "$secs" pinknoise synth "$secs" sine mix 180-900 synth "$secs" sine mix 1200 vol 0.5

vl_out="$("$BUILD_DIR/wine-run" "$bench" "$(winpath "$work/source.wav")" "$(winpath "$work/vl-gsm.wav")" 49 11025 16 3)"
echo "$vl_out"
vl_rate="$(printf '%s\n' "$vl_out" | sed -n 's/.*= \([0-9.]*\) s of audio per second.*/\1/p')"

best=$(best_of_3 sox "$work/source.wav" -e gsm-full-rate "$work/sox-gsm.wav")
awk -v s="$best" -v secs="$secs" -v vl="$vl_rate" 'BEGIN {
  r = secs / s
  printf "sox %s -> GSM 6.10: %d s of audio in %.3f s = %.0f s of audio per second (best of 3)\n", "'"$(sox --version | sed 's/.*SoX //')"'", secs, s, r
  printf "ratio VLWavCon / sox: %.2f\n", vl / r
}'
