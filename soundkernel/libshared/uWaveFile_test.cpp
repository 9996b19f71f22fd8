// The shared rules of reading a WAVE file, over bytes: which format chunks
// are readable, and where the sound data ends (before an instruction part
// and before the marker block, and nowhere else; a data size of 0 runs there).
#include "soundkernel/libshared/uWaveFile.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vl::test;

Bytes Part(uint32_t inner) {
    Bytes p;
    PutId(p, "RIFF");
    Put32(p, 4 + inner);
    PutId(p, "WAVE");
    p.resize(p.size() + inner, 0x11);
    return p;
}

Bytes Markers() {
    Bytes m(808, 0);
    std::memcpy(m.data(), "MARKER  ", 8);
    return m;
}

int64_t End(const Bytes& f, int64_t dataStart) {
    return vl::SoundDataEnd(
        [&f](int64_t at, uint8_t* buf, int32_t n) {
            int32_t got = int32_t(std::clamp<int64_t>(int64_t(f.size()) - at, 0, n));
            std::memcpy(buf, f.data() + at, size_t(got));
            return got;
        },
        int64_t(f.size()), dataStart);
}

TEST(SoundDataEnd, StopsBeforeAdditionsOnly) {
    const int64_t d = 44;
    Bytes sound(44, 0);
    sound.resize(44 + 70000, 0x22);  // longer than one scan piece
    // Sound bytes that happen to spell a RIFF header whose size does not fit.
    Bytes decoy;
    PutId(decoy, "RIFF");
    Put32(decoy, 12);
    PutId(decoy, "WAVE");
    std::copy(decoy.begin(), decoy.end(), sound.begin() + 44 + 66000);

    struct Case { const char* what; bool part, markers; };
    const Case cases[] = {
        {"plain", false, false},
        {"markers", false, true},
        {"instruction part", true, false},
        {"part and markers", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = sound;
        if (c.part) {
            Bytes p = Part(1000);
            f.insert(f.end(), p.begin(), p.end());
        }
        if (c.markers) {
            Bytes m = Markers();
            f.insert(f.end(), m.begin(), m.end());
        }
        EXPECT_EQ(End(f, d), int64_t(sound.size()));
    }
    // A part that reaches past the marker block is sound, not a part.
    Bytes f = sound;
    Bytes p = Part(1000);
    p[4] += 8;
    f.insert(f.end(), p.begin(), p.end());
    Bytes m = Markers();
    f.insert(f.end(), m.begin(), m.end());
    EXPECT_EQ(End(f, d), int64_t(f.size() - 808));
    // Too short for a marker block: all of it is sound.
    Bytes tiny(44 + 100, 0);
    EXPECT_EQ(End(tiny, d), int64_t(tiny.size()));
}

// Sound data of a streamed file (data size 0): to the next known part or the end.
TEST(SoundDataBytes, ZeroRunsToTheNextKnownPartOthersAreKept) {
    const int64_t d = 44;
    Bytes sound(44 + 4000, 0x33);
    Bytes withPart = sound;
    Bytes p = Part(500);
    withPart.insert(withPart.end(), p.begin(), p.end());
    Bytes m = Markers();
    withPart.insert(withPart.end(), m.begin(), m.end());
    auto reader = [](const Bytes& f) {
        return [&f](int64_t at, uint8_t* buf, int32_t n) {
            int32_t got = int32_t(std::clamp<int64_t>(int64_t(f.size()) - at, 0, n));
            std::memcpy(buf, f.data() + at, size_t(got));
            return got;
        };
    };
    struct Case { const char* what; const Bytes* file; int64_t declared, bytes; };
    const Case cases[] = {
        {"zero, sound to the end", &sound, 0, 4000},
        {"zero, sound before part and markers", &withPart, 0, 4000},
        {"declared sizes stand", &withPart, 1000, 1000},
        {"beyond the file ends with it", &sound, 9000, 4000},
        {"negative ends with the file", &sound, -1, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(vl::SoundDataBytes(reader(*c.file), int64_t(c.file->size()), d, c.declared), c.bytes);
    }
    Bytes headerOnly(44, 0);
    EXPECT_EQ(vl::SoundDataBytes(reader(headerOnly), 44, d, 0), 0);
}

// The format chunk of a header made by our own writer, and its fields changed.
Bytes FormatOf(const vl::TSoundHeaderSpec& shape) {
    Bytes h = vl::MakeSoundHeader(shape);
    return Bytes(h.begin() + 20, h.begin() + 20 + Le32(h, 16));
}
void Set16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

TEST(WaveFormat, EveryFieldInTheRangeItsFormatAllows) {
    const vl::TSoundHeaderSpec pcm{1, 11025, 16, 1}, pcm8{1, 22050, 8, 2}, ms{2, 11025, 4, 1}, ms2{2, 44100, 4, 2},
        ima{17, 8000, 4, 1}, ima2{17, 22050, 4, 2}, gsm{49, 8000, 0, 1};
    for (const auto& shape : {pcm, pcm8, ms, ms2, ima, ima2, gsm}) {
        Bytes f = FormatOf(shape);
        EXPECT_TRUE(vl::IsReadableWaveFormat(f.data(), int32_t(f.size()))) << shape.formatTag << " " << shape.sampleRate;
    }
    Bytes kernelGsm = vl::MakeSoundHeader(49, 11025);  // avg 2239 for 2239.45
    EXPECT_TRUE(vl::IsReadableWaveFormat(kernelGsm.data() + 20, 20));

    // Field offsets: channels 2, rate 4, avg 8, align 12, bits 14, extra 16, samples per block 18.
    struct Case { const char* what; vl::TSoundHeaderSpec shape; size_t at; uint32_t value; bool wide; };
    const Case bad[] = {
        {"PCM no channels", pcm, 2, 0, false},
        {"PCM 9 channels", pcm, 2, 9, false},
        {"PCM rate 0", pcm, 4, 0, true},
        {"PCM rate 0x80000000", pcm, 4, 0x80000000u, true},
        {"PCM rate 999", pcm, 4, 999, true},
        {"PCM byte rate 0", pcm, 8, 0, true},
        {"PCM byte rate off", pcm, 8, 22051, true},
        {"PCM block align 0", pcm, 12, 0, false},
        {"PCM block align off", pcm, 12, 4, false},
        {"PCM 12 bits", pcm, 14, 12, false},
        {"PCM 0 bits", pcm, 14, 0, false},
        {"MS ADPCM 0 samples per block", ms, 18, 0, false},
        {"MS ADPCM samples per block off", ms, 18, 499, false},
        {"MS ADPCM 3 channels", ms, 2, 3, false},
        {"MS ADPCM no coefficients", ms, 20, 0, false},
        {"MS ADPCM more coefficients than bytes", ms, 20, 8, false},
        {"MS ADPCM no extra bytes", ms, 16, 0, false},
        {"MS ADPCM 8 bits", ms, 14, 8, false},
        {"MS ADPCM block of headers only", ms, 12, 7, false},
        {"MS ADPCM byte rate tenfold", ms, 8, 56450, true},
        {"IMA ADPCM block align 0", ima, 12, 0, false},
        {"IMA ADPCM 0 samples per block", ima, 18, 0, false},
        {"IMA ADPCM stereo with a mono block", ima, 2, 2, false},
        {"GSM 6.10 stereo", gsm, 2, 2, false},
        {"GSM 6.10 block align 64", gsm, 12, 64, false},
        {"GSM 6.10 samples per block 160", gsm, 18, 160, false},
        {"GSM 6.10 rate 0", gsm, 4, 0, true},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.what);
        Bytes f = FormatOf(c.shape);
        if (c.wide) Set32(f, c.at, c.value);
        else Set16(f, c.at, uint16_t(c.value));
        EXPECT_FALSE(vl::IsReadableWaveFormat(f.data(), int32_t(f.size())));
    }
    // A chunk too short for its fields, and one that cuts the coefficient table.
    Bytes f = FormatOf(pcm);
    EXPECT_FALSE(vl::IsReadableWaveFormat(f.data(), 14));
    Bytes m = FormatOf(ms);
    EXPECT_FALSE(vl::IsReadableWaveFormat(m.data(), 40));
    // Formats we do not know need only sensible fields.
    Bytes alaw = FormatOf(pcm);
    Set16(alaw, 0, 6);
    Set16(alaw, 14, 8);
    Set16(alaw, 12, 1);
    Set32(alaw, 8, 11025);
    EXPECT_TRUE(vl::IsReadableWaveFormat(alaw.data(), int32_t(alaw.size())));
    Set32(alaw, 8, 11025 * 2);
    EXPECT_FALSE(vl::IsReadableWaveFormat(alaw.data(), int32_t(alaw.size())));
}

}  // namespace
