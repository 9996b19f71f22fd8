#!/usr/bin/env bash
# Regenerates the pictures of docs/: the recorder idle and recording (from
# the program's end-to-end test) and the options panel (from its test), each
# taken from the screen under Wine and stored as a compressed PNG.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/env.sh"
bash "$root/tools/test.sh" -R '^recorder_(VLPC_e2e|frmOptions)_test$'
run="$BUILD_DIR/testrun"
mkdir -p "$root/docs"
python3 - "$root/docs" \
  "$run/recorder_VLPC_e2e_test/program-idle.png=recorder-idle.png" \
  "$run/recorder_VLPC_e2e_test/program-recording.png=recorder-recording.png" \
  "$run/recorder_frmOptions_test/options.png=options-panel.png" <<'PY'
import struct, sys, zlib
out = sys.argv[1]
for pair in sys.argv[2:]:
    src, name = pair.split("=")
    data = open(src, "rb").read()
    pos, idat, ihdr = 8, b"", None
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR": ihdr = body
        if kind == b"IDAT": idat += body
        pos += 12 + n
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(zlib.decompress(idat), 9)) + chunk(b"IEND", b"")
    open(f"{out}/{name}", "wb").write(png)
    print(f"docs/{name}: {len(png)} bytes")
PY
