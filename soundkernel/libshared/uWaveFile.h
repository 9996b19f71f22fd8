// Rules of reading a WAVE file that the sound kernel and the converter share,
// over bytes:
// - which format chunks describe sound that can be read at all (every field
//   checked before a conversion stream or a wave device sees it);
// - where the sound data of a dictation file really ends: before an appended
//   instruction part (a complete RIFF WAVE of its own) and before the marker
//   block ("MARKER  " and 100 entries of 8 bytes at the very end).
#pragma once

#include <cstdint>
#include <functional>

namespace vl {

constexpr int64_t kMarkerBlockBytes = 8 + 800;

// Limits of the format fields whatever the format.
constexpr uint32_t kMinSampleRate = 1000;
constexpr uint32_t kMaxSampleRate = 384000;
constexpr uint16_t kMaxChannels = 8;

// True when the format chunk content (its first length bytes: tag, channels,
// rate, average bytes per second, block align, bits, extra bytes) holds
// fields in the ranges its format allows: PCM with 8 to 32 bits and the
// block align and byte rate those give; MS ADPCM and IMA ADPCM with 4 bits,
// one or two channels and the samples per block their block align gives
// (MS ADPCM with its coefficient table); GSM 6.10 mono with blocks of 65
// bytes for 320 samples; other formats with a rate, channels, a block align
// and a byte rate at all. For the block formats the byte rate is the one
// their blocks give (within 1 %).
bool IsReadableWaveFormat(const uint8_t* format, int32_t length);

// read(at, buf, n) -> bytes read. fileSize: the whole file; dataStart: the
// first sound byte. Returns the offset just past the sound data.
using TReadAt = std::function<int32_t(int64_t at, uint8_t* buf, int32_t n)>;
int64_t SoundDataEnd(const TReadAt& read, int64_t fileSize, int64_t dataStart);

// The sound bytes of a data chunk that declares declaredSize: as declared,
// but a size of 0 (what writers that stream leave behind) runs to the next
// part a dictation knows of (instruction part, marker block) or to the end
// of the file, so no sound after it is taken for something else.
int64_t SoundDataBytes(const TReadAt& read, int64_t fileSize, int64_t dataStart, int64_t declaredSize);

}  // namespace vl
