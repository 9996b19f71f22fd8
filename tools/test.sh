#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test under Wine.
# Extra arguments go to ctest (e.g. -R soundkernel).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$VL_ROOT/tools/setup.sh"
mkdir -p "$BUILD_DIR"
vl_configure_and_build
vl_make_prefix
vl_start_xvfb
HOME="$VL_TEST_HOME" wineserver -p 2>/dev/null || true
trap 'HOME="$VL_TEST_HOME" wineserver -k 2>/dev/null; vl_stop_xvfb' EXIT
# Set the audio driver up once before tests start using it side by side.
"$BUILD_DIR/wine-run" "$BUILD_DIR/bin/wave_warmup.exe" || true
cd "$BUILD_DIR"
# A test that fails is run once more before it counts as failed: Wine's wave
# devices under a full parallel load now and then miss a beat that no test
# can hold still. A second failure fails the run.
ctest --output-on-failure -j"$(nproc)" --repeat until-pass:2 "$@"
