// Bitmap files: sizes a file states are checked before they are trusted;
// frame layouts; the capture file format.
#include "mediautil/video/BmpFormat.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace vl::bmp;

// Overwrite bytes in place, little-endian; at + 4 (or at + 2) must lie within b.
void Set32(Bytes& b, size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); }
void Set16(Bytes& b, size_t at, uint16_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); }

// A valid 5 x 3 picture at 24 bits (rows of 16 bytes).
Bytes Picture() {
    // Three 16-byte rows of 0x80 give a 102-byte file whose pixels begin at offset 54.
    Bytes rows(RowBytes(5, 24) * 3, 0x80);
    return MakeBmp24(5, 3, rows.data());
}

// Each case edits a fresh valid file. The offsets are 10 for the pixel offset, 14 header size, 18
// width, 22 height, 26 planes, 28 bits, 30 compression and 46 colour count.
TEST(BmpFormat, ChecksEverySizeAgainstTheFile) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> edit;
        bool ok;
    };
    const Case cases[] = {
        {"as written", [](Bytes&) {}, true},
        {"top-down", [](Bytes& b) { Set32(b, 22, uint32_t(-3)); }, true},
        {"no offset given", [](Bytes& b) { Set32(b, 10, 0); }, true},
        {"signature", [](Bytes& b) { b[0] = 'X'; }, false},
        {"pixels cut off", [](Bytes& b) { b.resize(b.size() - 1); }, false},
        {"offset past the end", [](Bytes& b) { Set32(b, 10, uint32_t(b.size() + 1)); }, false},
        {"offset inside the header", [](Bytes& b) { Set32(b, 10, 20); }, false},
        {"header size", [](Bytes& b) { Set32(b, 14, 39); }, false},
        {"header past the end", [](Bytes& b) { Set32(b, 14, 124); b.resize(60); }, false},
        {"zero width", [](Bytes& b) { Set32(b, 18, 0); }, false},
        {"negative width", [](Bytes& b) { Set32(b, 18, uint32_t(-5)); }, false},
        {"huge height", [](Bytes& b) { Set32(b, 22, 0x7FFFFFFF); }, false},
        {"too many pixels", [](Bytes& b) { Set32(b, 18, 30000); Set32(b, 22, 30000); }, false},
        {"planes", [](Bytes& b) { Set16(b, 26, 2); }, false},
        {"bits", [](Bytes& b) { Set16(b, 28, 7); }, false},
        {"width x bits needs more rows than there are", [](Bytes& b) { Set16(b, 28, 32); }, false},
        {"compression", [](Bytes& b) { Set32(b, 30, 4); }, false},
        {"RLE8 at 24 bits", [](Bytes& b) { Set32(b, 30, 1); }, false},
        {"palette larger than the bits allow", [](Bytes& b) { Set16(b, 28, 1); Set32(b, 46, 3); }, false},
        {"too short", [](Bytes& b) { b.resize(20); }, false},
    };
    // Some failures come from size arithmetic. 32 bits makes a row of 20 bytes, and 60 bytes
    // exceed the 48 present. A 124-byte header does not fit in 60 - 14 bytes. 1 bit allows at most
    // 2 colours, not 3. 20 bytes are under the 26-byte minimum.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = Picture();
        c.edit(b);
        TBmpInfo info;
        std::string why;
        EXPECT_EQ(ParseBmp(b.data(), b.size(), info, &why), c.ok) << why;
        // Every accepted edit, top-down or with a zero offset included, must still report 5 x 3
        // with 48 pixel bytes at offset 54.
        if (c.ok) {
            EXPECT_EQ(info.width, 5);
            EXPECT_EQ(info.height, 3);
            EXPECT_EQ(info.bitsOffset, 54u);
            EXPECT_EQ(info.bitsSize, 48u);
        } else {
            EXPECT_FALSE(why.empty());
        }
    }
}

TEST(BmpFormat, PaletteAndCoreHeaders) {
    // 8 bits with a 2-colour table: the pixels begin behind the table.
    Bytes b(14 + 40 + 8 + 4 * 2, 0);
    b[0] = 'B';
    b[1] = 'M';
    Set32(b, 10, 14 + 40 + 8);
    Set32(b, 14, 40);
    Set32(b, 18, 3);
    Set32(b, 22, 2);
    Set16(b, 26, 1);
    Set16(b, 28, 8);
    Set32(b, 46, 2);
    TBmpInfo info;
    ASSERT_TRUE(ParseBmp(b.data(), b.size(), info));
    // 40-byte header plus 2 four-byte entries; pixels 2 * 4 bytes.
    EXPECT_EQ(info.infoSize, 48u);
    EXPECT_EQ(info.bitsSize, 8u);
    // The old 12-byte header: 16-bit sizes, 3-byte colour entries.
    Bytes core(14 + 12 + 6 + 4, 0);
    core[0] = 'B';
    core[1] = 'M';
    Set32(core, 14, 12);
    Set16(core, 18, 2);
    Set16(core, 20, 1);
    Set16(core, 22, 1);
    Set16(core, 24, 1);
    ASSERT_TRUE(ParseBmp(core.data(), core.size(), info));
    // With no stated offset the pixels follow the 12-byte header and 6-byte table: 14 + 18 = 32.
    EXPECT_EQ(info.bitsOffset, 32u);
}

// Expected table, row and image bytes per format. 33 pixels at 1 bit pad to 8-byte rows, and 3
// pixels at 4 bits to one 4-byte row. 16 and 32 bits, a zero or negative side, and a side over
// 32768 are rejected.
TEST(BmpFormat, FrameLayouts) {
    struct Case {
        int32_t w, h;
        int bits;
        bool ok;
        uint32_t table, row, image;
    };
    const Case cases[] = {
        {320, 240, 24, true, 0, 960, 960 * 240}, {5, 3, 24, true, 0, 16, 48},   {33, 2, 1, true, 8, 8, 16},
        {3, 1, 4, true, 64, 4, 4},               {3, 2, 8, true, 1024, 4, 8},   {3, 2, 16, false, 0, 0, 0},
        {3, 2, 32, false, 0, 0, 0},              {0, 2, 24, false, 0, 0, 0},    {3, -2, 24, false, 0, 0, 0},
        {40000, 2, 24, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.bits);
        TDibLayout L;
        ASSERT_EQ(DibLayout(c.w, c.h, c.bits, L), c.ok);
        // A rejected layout is left at its defaults, so only accepted ones are compared.
        if (!c.ok) continue;
        EXPECT_EQ(L.headerSize, 40u);
        EXPECT_EQ(L.colorTableSize, c.table);
        EXPECT_EQ(L.rowBytes, c.row);
        EXPECT_EQ(L.imageSize, c.image);
    }
}

}  // namespace
