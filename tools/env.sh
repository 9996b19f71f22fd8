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
# The clocked bench: a PulseAudio server of the test run (vl_start_pulse).
# Only a process whose PULSE_SERVER names its socket reaches it; every other
# one finds no sound server (the client configuration below) and Wine falls
# back to ALSA, that is to the null device. The server's folder is made for
# each run in the system's temporary folder (vl_start_pulse), where the
# server's own user reaches it wherever the checkout lies; VL_PULSE_DIR and
# VL_PULSE_SERVER name it while the server runs, and reach the tests through
# the environment.
export VL_PULSE_DIR="${VL_PULSE_DIR:-}"
export VL_PULSE_SERVER="${VL_PULSE_SERVER:-}"
# Where a run notes its server's folder, so that the next run can end a
# server an interrupted run left behind.
VL_PULSE_NOTE="$BUILD_DIR/pulse-folder"
export PULSE_CLIENTCONFIG="$VL_TEST_HOME/pulse-client.conf"

# Puts text into a file unless it already holds it. Every test run through
# wine-run comes here while other tests read the same files (ALSA reads
# .asoundrc whenever a process opens a wave device): a file is replaced
# whole by renaming, never truncated and rewritten in place.
vl_put_file() {
  local path="$1" text="$2" tmp
  [ -f "$path" ] && [ "$(cat "$path")" = "$text" ] && return 0
  tmp="$(mktemp "$path.XXXXXX")"
  printf '%s\n' "$text" >"$tmp"
  mv -f "$tmp" "$path"
}

vl_make_home() {
  mkdir -p "$VL_TEST_HOME"
  vl_put_file "$VL_TEST_HOME/.asoundrc" 'pcm.!default { type null }'
  vl_put_file "$PULSE_CLIENTCONFIG" "autospawn = no
default-server = unix:$VL_TEST_HOME/no-sound-server"
}

# Starts the clocked bench: a PulseAudio server with a null sink "desk"
# whose monitor is the default source, so what one program plays another
# records, at the pace of a real clock. A recording stream with a short
# latency stays on the monitor for the whole run: without it the idle null
# sink renders in blocks of up to two seconds, and a recording that starts
# then loses everything up to the end of the current block.
# The server's files (its configuration, socket and logs) lie in a folder of
# their own under /tmp, made for this run and removed by vl_stop_pulse: as
# root the server runs system-wide as the user "pulse", who may not enter
# the checkout (a home folder of mode 700, a folder made by mktemp -d).
# Sets VL_PULSE_DIR, VL_PULSE_SERVER, VL_PULSE_PID and VL_PULSE_KEEPER_PID;
# vl_stop_pulse ends the server and the keeper and removes the folder.
vl_start_pulse() {
  local dir mode=()
  vl_stop_pulse
  vl_remove_left_pulse
  dir="$(mktemp -d /tmp/vl-pulse.XXXXXX)" || return 1
  chmod 755 "$dir"
  VL_PULSE_DIR="$dir"
  VL_PULSE_SERVER="unix:$dir/native"
  VL_PULSE_OWN_DIR="$dir"  # this shell's to remove; children only read the others
  export VL_PULSE_DIR VL_PULSE_SERVER
  mkdir -p "$BUILD_DIR"
  echo "$dir" >"$VL_PULSE_NOTE"
  cat > "$dir/desk.pa" <<PA
load-module module-native-protocol-unix auth-anonymous=1 socket=$dir/native
load-module module-null-sink sink_name=desk
set-default-sink desk
set-default-source desk.monitor
load-module module-always-sink
PA
  if [ "$(id -u)" = 0 ]; then
    # As root the server runs only system-wide, as its own user, who must be
    # able to read its configuration and create the socket.
    mode=(--system)
    chown -R pulse: "$dir"
  else
    export PULSE_RUNTIME_PATH="$dir"
  fi
  pulseaudio "${mode[@]}" -n -F "$dir/desk.pa" --daemonize=no --use-pid-file=no \
    --exit-idle-time=-1 --disallow-exit \
    --log-target=stderr >"$dir/server.log" 2>&1 &
  VL_PULSE_PID=$!
  echo "$VL_PULSE_PID" >"$dir/server.pid"
  local i
  for i in $(seq 1 200); do
    PULSE_SERVER="$VL_PULSE_SERVER" pactl info >/dev/null 2>&1 && break
    if ! kill -0 "$VL_PULSE_PID" 2>/dev/null || [ "$i" = 200 ]; then
      echo "could not start the sound server (log: $dir/server.log)" >&2
      tail -5 "$dir/server.log" >&2
      vl_stop_pulse
      return 1
    fi
    sleep 0.05
  done
  PULSE_SERVER="$VL_PULSE_SERVER" parec --raw --latency-msec=20 -d desk.monitor >/dev/null 2>"$dir/keeper.log" &
  VL_PULSE_KEEPER_PID=$!
  export VL_PULSE_PID VL_PULSE_KEEPER_PID
  # Ready when the sink has played out the long block it started with.
  local latency
  for i in $(seq 1 200); do
    latency="$(PULSE_SERVER="$VL_PULSE_SERVER" pactl list sinks 2>/dev/null | awk '/^[[:space:]]*Latency:/ { print $2; exit }')"
    [ -n "$latency" ] && [ "$latency" -lt 100000 ] && return 0
    sleep 0.05
  done
  echo "the sound server's sink did not settle (latency ${latency:-unknown} us)" >&2
  vl_stop_pulse
  return 1
}

# A server an interrupted run of this build left behind, and its folder.
vl_remove_left_pulse() {
  local dir old
  dir="$(cat "$VL_PULSE_NOTE" 2>/dev/null || true)"
  case "$dir" in /tmp/vl-pulse.*) ;; *) rm -f "$VL_PULSE_NOTE"; return 0 ;; esac
  old="$(cat "$dir/server.pid" 2>/dev/null || true)"
  if [ -n "$old" ] && tr '\0' ' ' 2>/dev/null <"/proc/$old/cmdline" | grep -qF "$dir/desk.pa"; then
    kill "$old" 2>/dev/null || true
  fi
  rm -rf "$dir"
  rm -f "$VL_PULSE_NOTE"
}

vl_stop_pulse() {
  local pid
  for pid in "${VL_PULSE_KEEPER_PID:-}" "${VL_PULSE_PID:-}"; do
    [ -n "$pid" ] || continue
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  VL_PULSE_PID=""
  VL_PULSE_KEEPER_PID=""
  if [ -n "${VL_PULSE_OWN_DIR:-}" ]; then
    rm -rf "$VL_PULSE_OWN_DIR"
    if [ "$(cat "$VL_PULSE_NOTE" 2>/dev/null || true)" = "$VL_PULSE_OWN_DIR" ]; then rm -f "$VL_PULSE_NOTE"; fi
    VL_PULSE_OWN_DIR=""
    VL_PULSE_DIR=""
    VL_PULSE_SERVER=""
  fi
}

# Creates the private Wine prefix once (serialised: tests may start together).
# The prefix counts as made once wineboot has finished in it; the registry
# files cannot tell, the wine server rewrites them while tests run.
vl_make_prefix() {
  vl_make_home
  mkdir -p "$BUILD_DIR"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/.vl-prefix-made" ]; then
      echo "wine: creating prefix $WINEPREFIX" >&2
      HOME="$VL_TEST_HOME" wineboot -i >/dev/null 2>&1 || true
      HOME="$VL_TEST_HOME" wineserver -w || true
      [ -f "$WINEPREFIX/system.reg" ] && touch "$WINEPREFIX/.vl-prefix-made"
    fi
  ) 9>"$BUILD_DIR/.wineprefix.lock"
}

# Starts an Xvfb display of our own unless one is given; sets DISPLAY. The
# server picks a free display number itself and tells it when it is ready:
# two test runs starting together never end up on one display (the first to
# end would take the other's display away).
vl_start_xvfb() {
  local said
  said="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$said" >/dev/null 2>&1 &
  VL_XVFB_PID=$!
  local i
  for i in $(seq 1 200); do
    if [ -s "$said" ] && grep -q '^[0-9][0-9]*$' "$said"; then
      export DISPLAY=":$(head -n 1 "$said")"
      export VL_XVFB_PID
      rm -f "$said"
      return 0
    fi
    kill -0 "$VL_XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  rm -f "$said"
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
