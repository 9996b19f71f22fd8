// Where the sound data ends, over bytes: before an instruction part and
// before the marker block, and nowhere else.
#include "mediautil/converter/uWaveRepair.h"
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

}  // namespace
