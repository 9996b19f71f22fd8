#!/usr/bin/env bash
# Makes a dictation's clip through the send key (the video clip test, under
# Wine) and reads it with tools of its own: the AVI's chunks are walked here,
# each stream's stated length is checked against the data it holds, the sound
# is taken out into a WAV file, and sox reads that and the recording itself.
set -euo pipefail
wine_run=$1 test_exe=$2
rm -f checked.wav checked.avi
"$wine_run" "$test_exe" --gtest_filter=VideoClip.SendMailsTheClipWhenTheDictationHasAPicture --gtest_color=no >run.log 2>&1 ||
  { cat run.log; exit 1; }
[ -f checked.avi ] && [ -f checked.wav ] || { echo "no clip was made"; exit 1; }
python3 - checked.avi extracted.wav <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
def chunks(buf, start, end):
    p = start
    while p + 8 <= end:
        cid, size = buf[p:p+4], struct.unpack('<I', buf[p+4:p+8])[0]
        body = p + 8
        if body + size > end:
            sys.exit(f"chunk {cid} at {p} runs past its parent")
        yield cid, body, size
        p = body + size + (size & 1)
assert data[:4] == b'RIFF' and data[8:12] == b'AVI ', "not an AVI file"
riff_end = 8 + struct.unpack('<I', data[4:8])[0]
assert riff_end == len(data), f"RIFF size {riff_end} but file {len(data)}"
streams, movi = [], None
for cid, body, size in chunks(data, 12, riff_end):
    if cid == b'LIST' and data[body:body+4] == b'hdrl':
        for cid2, b2, s2 in chunks(data, body + 4, body + size):
            if cid2 == b'LIST' and data[b2:b2+4] == b'strl':
                st = {}
                for cid3, b3, s3 in chunks(data, b2 + 4, b2 + s2):
                    if cid3 == b'strh':
                        st['type'] = data[b3:b3+4]
                        st['scale'], st['rate'], st['start'], st['length'] = struct.unpack('<4I', data[b3+20:b3+36])
                        st['samplesize'] = struct.unpack('<I', data[b3+44:b3+48])[0]
                    elif cid3 == b'strf':
                        st['format'] = data[b3:b3+s3]
                streams.append(st)
    elif cid == b'LIST' and data[body:body+4] == b'movi':
        movi = (body + 4, body + size)
assert movi, "no movi list"
counts = [0] * len(streams); sizes = [0] * len(streams); audio = bytearray()
def walk(start, end):
    for cid, body, size in chunks(data, start, end):
        if cid == b'LIST':
            walk(body + 4, body + size); continue
        n = int(cid[:2]); counts[n] += 1; sizes[n] += size
        if streams[n]['type'] == b'auds': audio.extend(data[body:body+size])
walk(*movi)
fmt = None
for i, st in enumerate(streams):
    if st['type'] == b'vids':
        assert st['length'] == counts[i], f"video length {st['length']} but {counts[i]} frames"
        w, h = struct.unpack('<ii', st['format'][4:12])
        print(f"video: {counts[i]} frame(s) of {w} x {h}")
    elif st['type'] == b'auds':
        fmt = st['format']
        block = struct.unpack('<H', fmt[12:14])[0]
        assert sizes[i] % block == 0, "audio data is not whole blocks"
        assert st['length'] == sizes[i] // block, f"audio length {st['length']} but {sizes[i] // block} blocks of data"
        print(f"audio: {st['length']} blocks, {st['length'] * st['scale'] / st['rate']:.3f} s")
assert fmt, "no audio stream"
with open(sys.argv[2], 'wb') as out:
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(audio)) + bytes(audio)
    out.write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY
original=$(sox --i -D checked.wav)
extracted=$(sox --i -D extracted.wav)
sox extracted.wav -n stat >/dev/null 2>&1 || { echo "sox cannot read the clip's sound"; exit 1; }
echo "recording: $original s, clip's sound: $extracted s"
[ "$original" = "$extracted" ] || { echo "the clip's sound differs in length from the recording"; exit 1; }
cmp -s <(sox checked.wav -t raw -) <(sox extracted.wav -t raw -) || { echo "the clip's sound differs from the recording"; exit 1; }
echo "clip checked"
