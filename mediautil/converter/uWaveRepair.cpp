#include "mediautil/converter/uWaveRepair.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vl {

namespace {

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

}  // namespace

int64_t SoundDataEnd(const TReadAt& read, int64_t fileSize, int64_t dataStart) {
    int64_t end = fileSize;
    uint8_t id[8];
    // The marker block sits at the very end with its fixed size.
    if (fileSize - dataStart >= kMarkerBlockBytes && read(fileSize - kMarkerBlockBytes, id, 8) == 8 &&
        std::memcmp(id, "MARKER  ", 8) == 0)
        end = fileSize - kMarkerBlockBytes;

    // An instruction part is a "RIFF....WAVE" whose size ends it exactly where
    // the marker block (or the file) ends; the first such one starts it.
    constexpr int32_t kChunk = 1 << 16;
    std::vector<uint8_t> buf(kChunk + 12);
    for (int64_t at = dataStart; at + 12 <= end; at += kChunk) {
        int32_t want = int32_t(std::min<int64_t>(kChunk + 11, end - at));
        int32_t got = read(at, buf.data(), want);
        if (got < 12) break;
        for (int32_t i = 0; i + 12 <= got && i < kChunk; ++i) {
            const uint8_t* p = buf.data() + i;
            if (p[0] != 'R' || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0) continue;
            if (at + i + 8 + int64_t(Le32(p + 4)) == end) return at + i;
        }
    }
    return end;
}

}  // namespace vl
