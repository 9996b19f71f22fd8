// Bitmap (.bmp) files and device-independent bitmap layouts as plain
// functions over bytes: every size a file states is checked against the file
// and against sane limits before anything is allocated or drawn from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl::bmp {

// The largest picture we take: a side of 32768 pixels and 64 Mi pixels in all
// (256 MiB at 32 bits per pixel).
constexpr int32_t kMaxSide = 32768;
constexpr int64_t kMaxPixels = int64_t(64) * 1024 * 1024;

struct TBmpInfo {
    int32_t width = 0;
    int32_t height = 0;          // always positive; topDown tells the row order
    bool topDown = false;
    uint16_t bitCount = 0;
    uint32_t compression = 0;    // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
    uint32_t infoOffset = 14;    // where the header (and colour table) begins
    uint32_t infoSize = 0;       // header + masks + colour table, in bytes
    uint32_t bitsOffset = 0;     // where the pixel data begins
    uint32_t bitsSize = 0;       // pixel bytes the picture uses
};

// Checks a whole .bmp file; false with a reason when it cannot be a picture
// we draw.
bool ParseBmp(const uint8_t* data, size_t size, TBmpInfo& info, std::string* why = nullptr);

// Bytes of one row of w pixels at bits per pixel, padded to 32 bits; 0 when
// that does not fit in 32 bits.
uint32_t RowBytes(int64_t width, int bits);

// Layout of the frames written to a clip: a 40-byte header, a colour table
// of 4 x 2^bits bytes for 1, 4 and 8 bits and none for 24, rows padded to
// 32 bits. False for another pixel format or a size out of range.
struct TDibLayout {
    uint32_t headerSize = 40;
    uint32_t colorTableSize = 0;
    uint32_t rowBytes = 0;
    uint32_t imageSize = 0;
};
bool DibLayout(int32_t width, int32_t height, int bits, TDibLayout& layout);

// A 24-bit bottom-up .bmp file of the given pixel rows (rowBytes each, as
// RowBytes(width, 24) gives).
std::vector<uint8_t> MakeBmp24(int32_t width, int32_t height, const uint8_t* bottomUpRows);

}  // namespace vl::bmp
