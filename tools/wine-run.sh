#!/usr/bin/env bash
# Runs a Windows program of the build under Wine in the build's private prefix.
# ctest uses it as the cross-compiling emulator.
#
# The program's output goes through a file: Wine's helper processes (the
# server, the desktop window process) inherit the handles of the first
# program that needs them and live on, and a pipe they held would keep ctest
# waiting for an end of output that never comes.
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
vl_make_prefix
export HOME="$VL_TEST_HOME"
# A clocked test (VL_CLOCKED=1) plays and records through the sound server
# of the run; without it the test would record the null device's silence at
# the wrong pace: say so instead.
if [ "${VL_CLOCKED:-}" = 1 ]; then
  export PULSE_SERVER="$VL_PULSE_SERVER"
fi
if [ -n "${PULSE_SERVER:-}" ] || [ "${VL_CLOCKED:-}" = 1 ]; then
  if [ -z "${PULSE_SERVER:-}" ] || [ ! -S "${PULSE_SERVER#unix:}" ]; then
    echo "wine-run: the clocked sound bench is not running (no ${PULSE_SERVER:-sound server}); tools/test.sh starts it" >&2
    exit 1
  fi
fi
out="$(mktemp "${TMPDIR:-/tmp}/vl-wine-run.XXXXXX")"
trap 'rm -f "$out"' EXIT
# A test has a time limit of its own (VL_TEST_LIMIT, seconds, set by the
# build for each test): it is ended a little before ctest would end it, so
# that what it printed up to there (the test that did not end) is shown.
limit=()
if [ -n "${VL_TEST_LIMIT:-}" ] && [ "$VL_TEST_LIMIT" -gt 60 ]; then
  ends=$((VL_TEST_LIMIT - 30))
  limit=(timeout -k 10 "$ends")
fi
"${limit[@]}" wine "$@" >"$out" 2>&1 </dev/null
rc=$?
cat "$out"
if [ ${#limit[@]} -gt 0 ] && { [ $rc -eq 124 ] || [ $rc -eq 137 ]; }; then
  echo "wine-run: the test did not end within $ends s and was ended" >&2
fi
exit $rc
