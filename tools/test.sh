#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test under Wine.
# Extra arguments go to ctest (e.g. -R soundkernel).
#
# Tests run on two sound benches at once: the ALSA null device (no clock, no
# sound: most tests) and the clocked bench, a sound server of this run with a
# null sink (tests labelled "clocked", which need real time or real sound).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$VL_ROOT/tools/setup.sh"
mkdir -p "$BUILD_DIR"
vl_configure_and_build
vl_make_prefix
vl_start_xvfb
vl_start_pulse
HOME="$VL_TEST_HOME" wineserver -p 2>/dev/null || true
trap 'HOME="$VL_TEST_HOME" wineserver -k 2>/dev/null; vl_stop_pulse; vl_stop_xvfb' EXIT
# Set each audio driver up once before tests start using it side by side.
"$BUILD_DIR/wine-run" "$BUILD_DIR/bin/wave_warmup.exe" || true
PULSE_SERVER="$VL_PULSE_SERVER" "$BUILD_DIR/wine-run" "$BUILD_DIR/bin/wave_warmup.exe" || true
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" "$@"
