#!/usr/bin/env bash
# Sets up the machine, builds everything and starts the recorder under Wine.
# Without a display of its own it runs on an Xvfb display.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
bash "$VL_ROOT/tools/setup.sh"
mkdir -p "$BUILD_DIR"
vl_configure_and_build
vl_make_prefix
if [ ! -f "$BUILD_DIR/bin/VLPC.exe" ]; then
  echo "Built every library into $BUILD_DIR/bin; the recorder program VLPC.exe is not part of the build yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ]; then
  vl_start_xvfb
  echo "No display: the recorder runs on Xvfb display $DISPLAY."
fi
export HOME="$VL_TEST_HOME"
# The recorder's components: the OLE helper (the window's drop target) and
# the messaging server (a client's "loadfile:").
for dll in OleGlue32.dll VLEServer.dll; do
  wine regsvr32 /s "$BUILD_DIR/bin/$dll" >/dev/null 2>&1 || true
done
exec wine "$BUILD_DIR/bin/VLPC.exe" "$@"
