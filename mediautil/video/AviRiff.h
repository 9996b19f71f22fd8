// AVI (RIFF) structure checks and the stream-length repair.
//
// Some AVIFile implementations (Wine's among them) store in an audio stream's
// header the number of chunks written instead of the number of samples
// (bytes / dwSampleSize), so players take a 5-second sound for a few
// milliseconds; they also leave zero bytes behind the RIFF chunk. The repair
// walks the file's chunks, counts each stream's data in "movi" and sets the
// audio lengths to what the data holds; a correct file is left unchanged.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vl::avi {

// Reads n bytes at offset into buf; false when they are not all there.
using TReadAt = std::function<bool(uint64_t offset, void* buf, size_t n)>;

struct TStreamSummary {
    uint32_t fccType = 0;         // 'vids', 'auds', ...
    uint64_t headerOffset = 0;    // file offset of the strh chunk's data
    uint32_t sampleSize = 0;      // dwSampleSize (0: one sample per chunk)
    uint32_t length = 0;          // dwLength as stored
    uint32_t scale = 0, rate = 0; // dwScale, dwRate
    uint32_t chunks = 0;          // data chunks in movi (palette changes not counted)
    uint64_t bytes = 0;           // data bytes in movi
    // What dwLength must hold for the data in movi.
    uint32_t ExpectedLength() const;
};

struct TLengthPatch {
    uint64_t offset = 0;  // file offset of the 32-bit value
    uint32_t value = 0;
};

struct TAviLayout {
    bool valid = false;
    std::string error;                   // why the file is not a walkable AVI
    std::vector<TStreamSummary> streams; // in header order (stream n = chunk id "nn")
    uint32_t totalFrames = 0;            // avih dwTotalFrames
    uint64_t riffEnd = 0;                // end of the last RIFF chunk
    uint64_t fileSize = 0;
    bool zeroTail = false;               // only zero bytes follow riffEnd
    std::vector<TLengthPatch> patches;   // audio lengths to set
};

// Walks the file; every chunk size is checked against its parent before it
// is trusted. An invalid layout carries no patches.
TAviLayout InspectAvi(const TReadAt& read, uint64_t fileSize);

// The repair on bytes in memory: patches applied and a zero tail cut off.
// False (bytes unchanged) when they are no walkable AVI.
bool RepairAviBytes(std::vector<uint8_t>& bytes, std::string* error = nullptr);

// The same on a closed file, in place.
bool RepairAviFile(const std::string& path, std::string* error = nullptr);

// Four-character code as a number ('vids' = FourCC("vids")).
constexpr uint32_t FourCC(const char (&s)[5]) {
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}

}  // namespace vl::avi
