// Wave files for tests, built byte by byte: little-endian fields, the
// kernel's fresh headers with their sizes set, and sample data by rule.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "soundkernel/libshared/uVar.h"

namespace vl::test {

using Bytes = std::vector<uint8_t>;

inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// A four-character chunk id.
inline void PutId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}
inline void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t Le16(const Bytes& b, size_t at) { return Le16(b.data() + at); }
inline uint32_t Le32(const Bytes& b, size_t at) { return Le32(b.data() + at); }

// Sets the RIFF size and the data size of a fresh header (as MakeSoundHeader
// gives it: its last field is the data chunk's size) for dataBytes after it.
inline void SetSizes(Bytes& header, uint32_t dataBytes) {
    Set32(header, 4, static_cast<uint32_t>(header.size() - 8 + dataBytes));
    Set32(header, header.size() - 4, dataBytes);
}

// A whole wave file: header with its sizes set, then data.
inline Bytes WaveImage(Bytes header, const Bytes& data) {
    SetSizes(header, static_cast<uint32_t>(data.size()));
    header.insert(header.end(), data.begin(), data.end());
    return header;
}

// A 16-bit PCM file of data at rate and channels.
inline Bytes PcmWave(const Bytes& data, int rate = 11025, int channels = 1) {
    return WaveImage(MakeSoundHeader(TSoundHeaderSpec{1, rate, 16, channels}), data);
}

// A whole wave file of the given header and data with one 16-bit (or, wide,
// 32-bit) field of its format chunk changed; at is the offset from the
// chunk's start (channels 2, rate 4, byte rate 8, block align 12, bits 14,
// extra size 16, samples per block 18).
inline Bytes WithFormatField(const TSoundHeaderSpec& shape, size_t at, uint32_t value, bool wide, const Bytes& data) {
    Bytes f = WaveImage(MakeSoundHeader(shape), data);
    if (wide) {
        Set32(f, 20 + at, value);
    } else {
        f[20 + at] = static_cast<uint8_t>(value);
        f[21 + at] = static_cast<uint8_t>(value >> 8);
    }
    return f;
}

// Sample data: count 16-bit samples (little endian), sample i given by rule.
inline Bytes Samples16(size_t count, const std::function<int16_t(size_t)>& sample) {
    Bytes b;
    b.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) Put16(b, static_cast<uint16_t>(sample(i)));
    return b;
}
inline Bytes Samples16(const std::vector<int16_t>& samples) {
    return Samples16(samples.size(), [&](size_t i) { return samples[i]; });
}

// count data bytes, byte i given by rule.
inline Bytes ByteSeries(size_t count, const std::function<uint8_t(size_t)>& byte) {
    Bytes b(count);
    for (size_t i = 0; i < count; ++i) b[i] = byte(i);
    return b;
}

// Files another program may make under a dictation's name before the
// recorder writes there, each with what it is.
struct ForeignFile {
    const char* what;
    Bytes bytes;
};
inline std::vector<ForeignFile> ForeignFiles() {
    return {
        {"an empty file", {}},
        {"a bare header", PcmWave({})},
        {"a dictation", PcmWave(Samples16(5000, [](size_t i) { return static_cast<int16_t>(i * 7); }))},
        {"no sound file", ByteSeries(300, [](size_t i) { return static_cast<uint8_t>('a' + i % 26); })},
    };
}

}  // namespace vl::test
