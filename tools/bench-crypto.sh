#!/usr/bin/env bash
# Encryption throughput of VLCrypto.dll on a 100 MB file, beside OpenSSL's
# Blowfish ECB on the same data in the same run. Also checks that both give
# the same cipher bytes (the BEX payload is plain ECB over the zero-padded data).
# Usage: BUILD_DIR=build-x tools/bench-crypto.sh [megabytes]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/bench-common.sh"
mb="${1:-100}"
bench_prepare crypto_bench VLCrypto
key="Bench-Key-16chr"  # 15 characters + the 16th below: OpenSSL takes a 16-byte key
key="${key}!"
hexkey="$(printf '%s' "$key" | od -An -tx1 | tr -d ' \n')"

head -c "$((mb * 1000000))" /dev/urandom >"$work/plain.bin"

echo "== VLCrypto (under Wine) =="
ours=$("$BUILD_DIR/wine-run" "$bench" "$(winpath "$work/plain.bin")" "$(winpath "$work/plain.bex")" "$key" 3)
printf '%s\n' "$ours"

echo "== OpenSSL $(openssl version | cut -d' ' -f2) enc -bf-ecb (Linux) =="
ossl() { openssl enc -provider legacy -provider default -bf-ecb -K "$hexkey" "$@" 2>/dev/null; }
best=$(best_of_3 ossl -in "$work/plain.bin" -out "$work/plain.ossl")
awk -v mb="$mb" -v s="$best" 'BEGIN { printf "openssl enc -bf-ecb: %.1f MB in %.3f s = %.1f MB/s (best of 3)\n", mb, s, mb / s }'
# Each of ours against OpenSSL's rate (target: 1.0 or more).
printf '%s\n' "$ours" | awk -v mb="$mb" -v s="$best" '/MB\/s/ { for (i = 1; i <= NF; ++i) if ($i == "MB/s") r = $(i - 1); sub(":", "", $2); printf "ratio %s: %.2f x OpenSSL\n", $2, r / (mb / s) }'

# Same bytes: OpenSSL over the data plus the 8 zero pad bytes, without its own padding.
{ cat "$work/plain.bin"; head -c $((8 - (mb * 1000000) % 8)) /dev/zero; } | ossl -nopad >"$work/check.ossl"
if cmp -s <(tail -c +5 "$work/plain.bex") "$work/check.ossl"; then
  echo "cipher bytes: identical to OpenSSL"
else
  echo "cipher bytes: DIFFER from OpenSSL"; exit 1
fi
