#!/usr/bin/env bash
# Builds the benchmark programs of bench/ and runs each under Wine in the
# build's prefix; they print their figures. Arguments: program names to run
# (default: all), e.g. cut_bench. BUILD_DIR as for tools/test.sh.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$VL_ROOT/tools/setup.sh"
mkdir -p "$BUILD_DIR"
echo "bench: building in $BUILD_DIR"
if ! { cmake -S "$VL_ROOT" -B "$BUILD_DIR" && cmake --build "$BUILD_DIR" -j"$(nproc)" --target vl_benches; } \
    >"$BUILD_DIR/bench-build.log" 2>&1; then
  grep -E 'error' "$BUILD_DIR/bench-build.log" | head -40
  echo "bench: build FAILED (full log: $BUILD_DIR/bench-build.log)"
  exit 1
fi
vl_make_prefix
vl_start_xvfb
trap 'HOME="$VL_TEST_HOME" wineserver -k 2>/dev/null; vl_stop_pulse; vl_stop_xvfb' EXIT
run="$BUILD_DIR/benchrun"
mkdir -p "$run"
cd "$run"
programs=("$@")
if ((${#programs[@]} == 0)); then
  for src in "$VL_ROOT"/bench/*_bench.cpp; do
    name="$(basename "$src" .cpp)"
    [[ $name == recorder_* ]] || programs+=("$name")  # the recorder's own: tools/bench-recorder.sh
  done
fi
for p in "${programs[@]}"; do
  echo "== $p"
  if [[ $p == *_clocked_bench ]]; then
    # Real time and real sound: the sound server of the clocked bench.
    [ -n "${VL_PULSE_PID:-}" ] || vl_start_pulse
    PULSE_SERVER="$VL_PULSE_SERVER" "$BUILD_DIR/wine-run" "$BUILD_DIR/bin/wave_warmup.exe" >/dev/null 2>&1 || true
    PULSE_SERVER="$VL_PULSE_SERVER" "$BUILD_DIR/wine-run" "$BUILD_DIR/bin/$p.exe" || echo "bench: $p failed ($?)"
  else
    "$BUILD_DIR/wine-run" "$BUILD_DIR/bin/$p.exe" || echo "bench: $p failed ($?)"
  fi
done
