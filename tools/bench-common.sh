#!/usr/bin/env bash
# Shared by the bench-*.sh scripts, sourced after env.sh:
# - bench_prepare <program> <library>: builds the benchmark program and the
#   library it loads when the program is missing; sets bench (the program's
#   path) and work (a scratch folder, removed on exit).
# - winpath <path>: the path as a program under Wine sees it.
# - best_of_3 <command...>: runs the command three times and prints the
#   fastest run in seconds.

bench_prepare() {
  bench="$BUILD_DIR/bin/$1.exe"
  [ -f "$bench" ] || cmake --build "$BUILD_DIR" --target "$1" "$2" -j"$(nproc)" >/dev/null
  work="$BUILD_DIR/bench-${1%_bench}"
  mkdir -p "$work"
  trap 'rm -rf "$work"' EXIT
}

winpath() { printf 'Z:%s' "${1//\//\\}"; }

best_of_3() {
  local best="" t0 t1
  for _ in 1 2 3; do
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    best=$(awk -v a="$t0" -v b="$t1" -v best="$best" 'BEGIN { s = b - a; print (best == "" || s < best) ? s : best }')
  done
  printf '%s\n' "$best"
}
