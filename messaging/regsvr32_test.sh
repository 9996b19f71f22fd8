#!/usr/bin/env bash
# Registers each messaging component with the platform's regsvr32, checks the
# ProgIDs and the type library, then unregisters it and checks they are gone.
# Arguments: the build's wine-run script, then the DLL files.
set -u
run="$1"; shift
fail=0
check() {  # expected-exit-code description command...
  local want="$1" what="$2"; shift 2
  "$run" "$@" >/dev/null 2>&1
  local got=$?
  if { [ "$want" = 0 ] && [ "$got" != 0 ]; } || { [ "$want" != 0 ] && [ "$got" = 0 ]; }; then
    echo "FAILED: $what (exit $got)"; fail=1
  else
    echo "ok: $what"
  fi
}
for dll in "$@"; do
  name="$(basename "$dll" .dll)"
  win="$("$run" winepath -w "$dll" 2>/dev/null | tr -d '\r' | tail -n 1)"
  check 0 "regsvr32 $name" regsvr32 /s "$win"
  for cls in clsEvents clsMessage clsApi; do
    check 0 "$name.$cls registered" reg query "HKCR\\$name.$cls\\CLSID"
  done
  # Type library versions are keyed in hexadecimal: 87.0 is 57.0, 63.0 is 3f.0.
  case "$name" in
    VLEClient) lib='{5CFD4AA6-2BE3-4DD5-8D02-EC4DC77223C1}\57.0' ;;
    VLEServer) lib='{9DBD68E3-DF7C-4F56-9611-37917E11C6C6}\3f.0' ;;
  esac
  check 0 "$name type library registered" reg query "HKCR\\TypeLib\\$lib"
  check 0 "regsvr32 /u $name" regsvr32 /s /u "$win"
  for cls in clsEvents clsMessage clsApi; do
    check 1 "$name.$cls unregistered" reg query "HKCR\\$name.$cls"
  done
  check 1 "$name type library unregistered" reg query "HKCR\\TypeLib\\$lib"
done
exit $fail
