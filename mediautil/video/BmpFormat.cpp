/*
 * Parses and validates .bmp file bytes into a TBmpInfo, works out padded row sizes and the layouts
 * of clip frames, and writes 24-bit bottom-up .bmp files. ParseBmp reads the 14-byte file header,
 * then either the 12-byte core header or a 40- to 124-byte info header. It checks every stated
 * size against fixed limits and against the byte count, and fills info only once all checks pass.
 * RowBytes is shared by parsing, DibLayout and MakeBmp24, so all three pad rows the same way.
 */
#include "mediautil/video/BmpFormat.h"

#include <algorithm>
#include <cstring>

namespace vl::bmp {

namespace {

// Little-endian reads; the caller must already have checked that the bytes lie inside the buffer.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void Put32(std::vector<uint8_t>& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }

// Stores the reason only when a receiver was given and returns false, so each check can end with
// return No(...).
bool No(std::string* why, const char* text) {
    if (why) *why = text;
    return false;
}

// Bytes of the file header, and the size field value that marks the 12-byte core header.
constexpr uint32_t kFileHeader = 14;
constexpr uint32_t kCoreHeader = 12;

}  // namespace

// Rounds the bit count of a row up to a multiple of 32 and converts it to bytes, in 64 bits so
// width times bits cannot overflow. For example, 5 pixels at 24 bits give (120 + 31) / 32 * 4 =
// 16, and 33 pixels at 1 bit give (33 + 31) / 32 * 4 = 8. A width or bit count of zero or less
// gives 0.
uint32_t RowBytes(int64_t width, int bits) {
    if (width <= 0 || bits <= 0) return 0;
    uint64_t row = (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4;
    return row > 0xFFFFFFFFu ? 0 : uint32_t(row);
}

bool ParseBmp(const uint8_t* data, size_t size, TBmpInfo& info, std::string* why) {
    // Reset first, so a failed parse leaves only defaults behind.
    info = TBmpInfo{};
    // At least 26 bytes guarantees that the header size field and all core header fields are
    // readable, and that size - kFileHeader below cannot underflow.
    if (size < kFileHeader + kCoreHeader) return No(why, "file too short");
    if (data[0] != 'B' || data[1] != 'M') return No(why, "no bitmap signature");
    uint32_t offBits = Le32(data + 10);
    uint32_t hsize = Le32(data + kFileHeader);
    if (hsize != kCoreHeader && (hsize < 40 || hsize > 124)) return No(why, "unknown header size");
    // Any info header must fit wholly inside the file before its fields at h + 4 to h + 32 are
    // read.
    if (hsize > size - kFileHeader) return No(why, "header cut off");
    const uint8_t* h = data + kFileHeader;
    int64_t w, hgt;
    uint16_t planes, bits;
    uint32_t comp = 0, clrUsed = 0, sizeImage = 0;
    if (hsize == kCoreHeader) {
        // Core sizes are unsigned 16-bit, so a core picture is never top-down.
        w = Le16(h + 4);
        hgt = Le16(h + 6);
        planes = Le16(h + 8);
        bits = Le16(h + 10);
    } else {
        // Read as signed 32-bit values, so a negative height means top-down rows and a negative
        // width is caught below as empty.
        w = int32_t(Le32(h + 4));
        hgt = int32_t(Le32(h + 8));
        planes = Le16(h + 12);
        bits = Le16(h + 14);
        comp = Le32(h + 16);
        sizeImage = Le32(h + 20);
        clrUsed = Le32(h + 32);
    }
    if (planes != 1) return No(why, "planes not 1");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return No(why, "unsupported bits per pixel");
    // hgt is 64-bit, so negating the most negative 32-bit height cannot overflow.
    bool topDown = hgt < 0;
    if (topDown) hgt = -hgt;
    if (w <= 0 || hgt <= 0) return No(why, "empty picture");
    // Short-circuit order keeps w * hgt at most 32768 squared. For example, 30000 x 30000 passes
    // the side limit but is 900 million pixels, which exceeds kMaxPixels.
    if (w > kMaxSide || hgt > kMaxSide || w * hgt > kMaxPixels) return No(why, "picture too large");
    // RLE is accepted only bottom-up and at its own bit depth; bit fields only at 16 or 32 bits.
    switch (comp) {
        case 0: break;
        case 1: if (bits != 8 || topDown) return No(why, "bad RLE8 picture"); break;
        case 2: if (bits != 4 || topDown) return No(why, "bad RLE4 picture"); break;
        case 3: if (bits != 16 && bits != 32) return No(why, "bad bit-field picture"); break;
        default: return No(why, "unsupported compression");
    }
    uint64_t colors = 0;
    // A zero colour count means a full table of 2^bits entries, for example 256 at 8 bits; a
    // stated count of 2 at 8 bits means 2 entries.
    if (bits <= 8) {
        uint32_t full = 1u << bits;
        if (clrUsed > full) return No(why, "colour table too large");
        colors = clrUsed ? clrUsed : full;
    } else if (hsize != kCoreHeader) {
        colors = std::min<uint32_t>(clrUsed, 256);  // an optional table, never drawn from
    }
    // Core entries take 3 bytes and the others 4, so a 40-byte header with 2 colours gives 40 + 8
    // = 48.
    uint64_t infoSize = hsize + colors * (hsize == kCoreHeader ? 3 : 4);
    // Headers larger than 40 bytes already hold the masks inside their stated size.
    if (comp == 3 && hsize == 40) infoSize += 12;  // the three masks follow the header
    if (infoSize > size - kFileHeader) return No(why, "colour table cut off");
    // An offset of zero places the pixels directly behind the header and colour table.
    uint64_t bitsOffset = offBits ? offBits : kFileHeader + infoSize;
    // The offset may not point into the header or table, and it may not point past the end, which
    // keeps size - bitsOffset from underflowing.
    if (bitsOffset < kFileHeader + infoSize || bitsOffset > size) return No(why, "pixel data offset out of the file");
    uint64_t available = size - bitsOffset;
    uint64_t need;
    // For RLE the stated image size is taken, or else the rest of the file; the runs themselves
    // are not decoded here.
    if (comp == 1 || comp == 2) {
        need = sizeImage ? sizeImage : available;
        if (need == 0) return No(why, "no pixel data");
    } else {
        // Uncompressed data needs whole padded rows. A 5 x 3 picture at 24 bits needs 16 * 3 = 48
        // bytes.
        need = uint64_t(RowBytes(w, bits)) * uint64_t(hgt);
    }
    if (need > available) return No(why, "pixel data cut off");
    // info is written only after every check has passed.
    info.width = int32_t(w);
    info.height = int32_t(hgt);
    info.topDown = topDown;
    info.bitCount = bits;
    info.compression = comp;
    info.infoOffset = kFileHeader;
    info.infoSize = uint32_t(infoSize);
    info.bitsOffset = uint32_t(bitsOffset);
    info.bitsSize = uint32_t(need);
    return true;
}

// Only 1, 4, 8 and 24 bits are accepted, so 16- and 32-bit frames are rejected. The colour table
// is 4 << bits bytes: 8 at 1 bit, 64 at 4 bits, 1024 at 8 bits. A 320 x 240 frame at 24 bits has
// rows of 960 bytes and an image of 230400 bytes.
bool DibLayout(int32_t width, int32_t height, int bits, TDibLayout& layout) {
    layout = TDibLayout{};
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
        int64_t(width) * height > kMaxPixels)
        return false;
    layout.colorTableSize = bits == 24 ? 0 : 4u << bits;
    layout.rowBytes = RowBytes(width, bits);
    layout.imageSize = layout.rowBytes * uint32_t(height);
    return true;
}

// Writes a 54-byte file (14-byte file header plus 40-byte info header) with a positive height,
// meaning bottom-up rows. It then copies RowBytes(width, 24) * height bytes from bottomUpRows,
// which must hold that many bytes. The size arguments are not range-checked here.
std::vector<uint8_t> MakeBmp24(int32_t width, int32_t height, const uint8_t* bottomUpRows) {
    uint32_t image = RowBytes(width, 24) * uint32_t(height);
    std::vector<uint8_t> b;
    b.reserve(54 + image);
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + image);
    // The two reserved 16-bit fields, written as one zero word.
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, 24);
    Put32(b, 0);
    Put32(b, image);
    Put32(b, 2835);  // 72 dpi
    Put32(b, 2835);
    // Colours used and colours important are both zero, since a 24-bit picture has no table.
    Put32(b, 0);
    Put32(b, 0);
    b.insert(b.end(), bottomUpRows, bottomUpRows + image);
    return b;
}

}  // namespace vl::bmp
