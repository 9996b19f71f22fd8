#!/usr/bin/env bash
# Reads the WAV files that the pocket-recorder test kept back with sox: the
# IMA ADPCM file of a family-2 download and the PCM file of a DSS decode must
# be whole, well-formed files of the stated format and length.
# Argument: the test's folder.
set -u
dir="$1"
fail=0
check() {  # file encoding bits samples
  local f="$dir/$1"
  if [ ! -f "$f" ]; then echo "FAILED: $1 missing"; fail=1; return; fi
  local enc rate chans samples
  enc="$(sox --i -e "$f" 2>&1)"; rate="$(sox --i -r "$f" 2>&1)"
  chans="$(sox --i -c "$f" 2>&1)"; samples="$(sox --i -s "$f" 2>&1)"
  if [ "$enc" != "$2" ] || [ "$rate" != 11025 ] || [ "$chans" != 1 ] || [ "$samples" != "$3" ]; then
    echo "FAILED: $1: '$enc' $rate Hz, $chans channel(s), $samples samples (want '$2', 11025, 1, $3)"; fail=1
  elif ! sox "$f" -t raw /dev/null 2>"$dir/sox_$1.err"; then
    echo "FAILED: $1 does not decode: $(cat "$dir/sox_$1.err")"; fail=1
  else
    echo "ok: $1 ($enc, $samples samples)"
  fi
}
check sox_family2.wav "IMA ADPCM" $((3 * 512 * 505 / 256))
check sox_dss.wav "Signed Integer PCM" $((11 * 264))
exit $fail
