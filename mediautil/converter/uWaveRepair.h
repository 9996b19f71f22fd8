// Where the sound data of a dictation file really ends: before an appended
// instruction part (a complete RIFF WAVE of its own) and before the marker
// block ("MARKER  " and 100 entries of 8 bytes at the very end).
#pragma once

#include <cstdint>
#include <functional>

namespace vl {

constexpr int64_t kMarkerBlockBytes = 8 + 800;

// read(at, buf, n) -> bytes read. fileSize: the whole file; dataStart: the
// first sound byte. Returns the offset just past the sound data.
using TReadAt = std::function<int32_t(int64_t at, uint8_t* buf, int32_t n)>;
int64_t SoundDataEnd(const TReadAt& read, int64_t fileSize, int64_t dataStart);

}  // namespace vl
