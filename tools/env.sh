# Sourced by the scripts: where the build lives and how Wine runs for it.
# BUILD_DIR may be set by the caller (each developer or helper its own).
VL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$VL_ROOT/build}"
case "$BUILD_DIR" in /*) ;; *) BUILD_DIR="$VL_ROOT/$BUILD_DIR" ;; esac
export BUILD_DIR
export WINEPREFIX="$BUILD_DIR/wineprefix"
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# A home of our own whose ALSA default is the null device: Wine then offers
# exactly one wave-out and one wave-in device and no sound card is touched.
export VL_TEST_HOME="$BUILD_DIR/testhome"
export LC_ALL=C.UTF-8

vl_make_home() {
  mkdir -p "$VL_TEST_HOME"
  cat > "$VL_TEST_HOME/.asoundrc" <<'ASOUND'
pcm.!default { type null }
ASOUND
}

# Creates the private Wine prefix once (serialised: tests may start together).
vl_make_prefix() {
  vl_make_home
  mkdir -p "$BUILD_DIR"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine: creating prefix $WINEPREFIX" >&2
      HOME="$VL_TEST_HOME" wineboot -i >/dev/null 2>&1 || true
      HOME="$VL_TEST_HOME" wineserver -w || true
    fi
  ) 9>"$BUILD_DIR/.wineprefix.lock"
}

# Starts an Xvfb display of our own unless one is given; sets DISPLAY.
vl_start_xvfb() {
  local n
  for n in $(seq 90 190); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    VL_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$VL_XVFB_PID" 2>/dev/null || break
      sleep 0.05
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      export VL_XVFB_PID
      return 0
    fi
  done
  echo "could not start Xvfb" >&2
  return 1
}

vl_stop_xvfb() {
  [ -n "${VL_XVFB_PID:-}" ] && kill "$VL_XVFB_PID" 2>/dev/null || true
}

vl_configure_and_build() {
  local log="$BUILD_DIR/build.log"
  echo "build: configuring and building in $BUILD_DIR"
  if ! { cmake -S "$VL_ROOT" -B "$BUILD_DIR" && cmake --build "$BUILD_DIR" -j"$(nproc)"; } >"$log" 2>&1; then
    grep -E 'error|Error' "$log" | head -60
    tail -20 "$log"
    echo "build: FAILED (full log: $log)"
    return 1
  fi
  grep -E 'warning:' "$log" | sort -u | head -20 || true
}
