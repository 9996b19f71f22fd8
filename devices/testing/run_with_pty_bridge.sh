#!/usr/bin/env bash
# Runs a Windows test with two COM ports of the build's prefix joined back to
# back through Linux pseudo-terminals (testing/pty_bridge.py). The test finds
# the port names in VL_PTY_DEVICE_PORT (the port under test) and
# VL_PTY_PEER_PORT (where it plays the device).
#
# usage: run_with_pty_bridge.sh <build-dir> <device-port> <peer-port> <program> [args...]
set -euo pipefail
build_dir="$1" device_port="$2" peer_port="$3"
shift 3
export BUILD_DIR="$build_dir"
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/env.sh"
vl_make_prefix

ready="$(mktemp "${TMPDIR:-/tmp}/vl-pty-ready.XXXXXX")"
rm -f "$ready"
# The bridge ends when our end of its input closes, so it never outlives us.
coproc BRIDGE { exec /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/pty_bridge.py" \
  "$WINEPREFIX/dosdevices" "$device_port" "$peer_port" "$ready"; }
bridge_pid=$BRIDGE_PID
cleanup() {
  kill "$bridge_pid" 2>/dev/null || true
  wait "$bridge_pid" 2>/dev/null || true
  rm -f "$ready" "$WINEPREFIX/dosdevices/${device_port,,}" "$WINEPREFIX/dosdevices/${peer_port,,}"
}
trap cleanup EXIT
for _ in $(seq 1 200); do
  [ -s "$ready" ] && break
  kill -0 "$bridge_pid" 2>/dev/null || { echo "pty bridge failed to start" >&2; exit 1; }
  sleep 0.05
done
[ -s "$ready" ] || { echo "pty bridge not ready" >&2; exit 1; }

export VL_PTY_DEVICE_PORT="$device_port" VL_PTY_PEER_PORT="$peer_port"
"$build_dir/wine-run" "$@"
