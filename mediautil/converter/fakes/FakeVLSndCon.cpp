// Fake VLSndCon.dll: decoders append the fake file's PCM to the target (which
// holds the converter's 44-byte header); the encoder wants PCM 8000 Hz 16 bit.
#include "mediautil/converter/fakes/FakeCodecFormat.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Reads the whole file; a missing file gives an empty vector, which the callers' size checks then
// reject.
std::vector<char> ReadAll(const char* path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(f), {});
}

// Shared by both fake decoders: 5 for a file shorter than the magic or with the wrong magic, 6
// when the target cannot be opened or written. The PCM is appended so the header the converter
// already put in the target stays in front.
int32_t Decode(const char* source, const char* target, const char* magic) {
    std::vector<char> in = ReadAll(source);
    if (in.size() < size_t(kFakeMagicBytes) || std::memcmp(in.data(), magic, kFakeMagicBytes) != 0) return 5;
    std::ofstream out(target, std::ios::binary | std::ios::app);
    if (!out) return 6;
    out.write(in.data() + kFakeMagicBytes, std::streamsize(in.size() - kFakeMagicBytes));
    return out ? 0 : 6;
}

uint32_t Le32(const char* p) {
    const auto* u = reinterpret_cast<const uint8_t*>(p);
    // The top byte is widened before shifting so that a high bit does not land in a signed int.
    return u[0] | (u[1] << 8) | (u[2] << 16) | (uint32_t(u[3]) << 24);
}

}  // namespace

extern "C" {

int32_t __stdcall CVMO2WAV(const char* source, const char* target, HWND) { return Decode(source, target, kFakeVmoMagic); }
int32_t __stdcall CAMR2WAV(const char* source, const char* target, HWND) { return Decode(source, target, kFakeAmrMagic); }

int32_t __stdcall CWAV2AMR(const char* source, const char* target, HWND) {
    std::vector<char> in = ReadAll(source);
    // 7 when the file is shorter than a canonical 44-byte header or is not RIFF.
    if (in.size() < 44 || std::memcmp(in.data(), "RIFF", 4) != 0) return 7;
    // PCM, 8000 Hz, 16 bit, as the converter promises.
    if (in[20] != 1 || Le32(in.data() + 24) != 8000 || in[34] != 16) return 8;
    // Walks the chunks from just past "RIFF", size and "WAVE"; a data chunk claiming more than the
    // file holds is cut to the bytes present, and 9 means no data chunk was found.
    for (size_t at = 12; at + 8 <= in.size();) {
        uint32_t size = Le32(in.data() + at + 4);
        if (std::memcmp(in.data() + at, "data", 4) == 0) {
            size = uint32_t(std::min<size_t>(size, in.size() - at - 8));
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            // The target is truncated, then written as the fake AMR layout: magic line, then the
            // raw PCM.
            out.write(kFakeAmrMagic, kFakeMagicBytes);
            out.write(in.data() + at + 8, size);
            return out ? 0 : 6;
        }
        // Skips the 8-byte chunk header and the chunk body.
        at += 8 + size;
    }
    return 9;
}

}  // extern "C"
