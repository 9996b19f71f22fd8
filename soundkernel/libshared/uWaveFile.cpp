#include "soundkernel/libshared/uWaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vl {

namespace {

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

constexpr uint16_t kPcm = 1, kMsAdpcm = 2, kImaAdpcm = 17, kGsm610 = 49;

// The byte rate that blocks of align bytes for samplesPerBlock samples give,
// allowing for the rounding of the writers.
bool ByteRateOfBlocks(uint32_t avg, uint32_t rate, uint32_t align, uint32_t samplesPerBlock) {
    if (samplesPerBlock == 0) return false;
    const double expected = double(rate) * align / samplesPerBlock;
    return std::fabs(double(avg) - expected) <= expected / 100 + 1;
}

}  // namespace

bool IsReadableWaveFormat(const uint8_t* f, int32_t length) {
    if (!f || length < 16) return false;
    const uint16_t tag = Le16(f), channels = Le16(f + 2), align = Le16(f + 12), bits = Le16(f + 14);
    const uint32_t rate = Le32(f + 4), avg = Le32(f + 8);
    if (channels < 1 || channels > kMaxChannels) return false;
    if (rate < kMinSampleRate || rate > kMaxSampleRate) return false;
    if (align == 0 || avg == 0) return false;
    // Extra bytes: as many as the chunk says and holds.
    const int32_t extra = length >= 18 ? std::min<int32_t>(Le16(f + 16), length - 18) : 0;

    switch (tag) {
    case kPcm:
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
        return align == channels * (bits / 8) && avg == uint64_t(rate) * align;
    case kMsAdpcm: {
        // Each block: 7 header bytes per channel, then two samples per byte.
        if (channels > 2 || bits != 4 || extra < 4 || align <= 7 * channels) return false;
        const uint32_t samplesPerBlock = Le16(f + 18), coefficients = Le16(f + 20);
        if (samplesPerBlock != uint32_t(align - 7 * channels) * 8 / (4 * channels) + 2) return false;
        if (coefficients < 7 || extra < 4 + 4 * int32_t(coefficients)) return false;
        return ByteRateOfBlocks(avg, rate, align, samplesPerBlock);
    }
    case kImaAdpcm: {
        // Each block: 4 header bytes per channel (one sample), then two samples per byte.
        if (channels > 2 || bits != 4 || extra < 2 || align <= 4 * channels) return false;
        const uint32_t samplesPerBlock = Le16(f + 18);
        if (samplesPerBlock != uint32_t(align - 4 * channels) * 8 / (4 * channels) + 1) return false;
        return ByteRateOfBlocks(avg, rate, align, samplesPerBlock);
    }
    case kGsm610:
        if (channels != 1 || align != 65) return false;
        if (extra >= 2 && Le16(f + 18) != 320) return false;
        return ByteRateOfBlocks(avg, rate, align, 320);
    default:
        // At least one sample per block.
        return avg <= uint64_t(rate) * align;
    }
}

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

int64_t SoundDataBytes(const TReadAt& read, int64_t fileSize, int64_t dataStart, int64_t declaredSize) {
    const int64_t left = std::max<int64_t>(0, fileSize - dataStart);
    if (declaredSize == 0) return std::clamp<int64_t>(SoundDataEnd(read, fileSize, dataStart) - dataStart, 0, left);
    // A size beyond the file (or a negative one) ends with the file: the cut
    // of a dictation must never grow it.
    if (declaredSize < 0 || declaredSize > left) return left;
    return declaredSize;
}

}  // namespace vl
