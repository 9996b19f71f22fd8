#include "recorder/modMixerHelper.h"

#include <gtest/gtest.h>

namespace {

using namespace vlpc;

// A volume control of a sound card, in its own units.
struct FakeControl : IVolumeControl {
    unsigned value = 0, min = 0, max = 65535;
    int writes = 0;
    bool Read(unsigned& v) override { v = value; return true; }
    bool Write(unsigned v) override { value = v < min ? min : v > max ? max : v; ++writes; return true; }
    unsigned Minimum() override { return min; }
    unsigned Maximum() override { return max; }
};

TEST(InputVolume, PercentBothWays) {
    struct { double pct; unsigned min, max, units; } cases[] = {
        {50, 0, 65535, 32768}, {100, 0, 65535, 65535}, {0, 0, 65535, 0}, {150, 0, 65535, 65535},
        {-5, 0, 65535, 0}, {25, 0, 100, 25}, {50, 100, 300, 200},
    };
    for (auto& c : cases) {
        EXPECT_EQ(PercentToUnits(c.pct, c.min, c.max), c.units) << c.pct;
        if (c.pct >= 0 && c.pct <= 100) {
            EXPECT_NEAR(UnitsToPercent(c.units, c.min, c.max), c.pct, 0.01);
        }
    }
}

TEST(InputVolume, StartVolumeComesBackExactly) {
    FakeControl mic;
    mic.value = 12345;  // not a whole percent
    InputVolumeKeeper k;
    k.Apply(mic, 80, 0);
    EXPECT_EQ(mic.value, 52428u);  // 80 % of the control, not 80 units
    k.Restore(mic, 80, 0);
    EXPECT_EQ(mic.value, 12345u);
}

TEST(InputVolume, RestoreRules) {
    // No InputVolume: nothing set, nothing put back.
    FakeControl mic;
    mic.value = 1000;
    InputVolumeKeeper k;
    k.Apply(mic, InputVolumeKeeper::kNone, 0);
    mic.value = 2000;
    k.Restore(mic, InputVolumeKeeper::kNone, 0);
    EXPECT_EQ(mic.writes, 0);
    EXPECT_EQ(mic.value, 2000u);

    // The user moved the volume meanwhile: it stays where the user put it.
    FakeControl m2;
    m2.value = 1000;
    InputVolumeKeeper k2;
    k2.Apply(m2, 50, 0);
    m2.value = 40000;
    k2.Restore(m2, 50, 0);
    EXPECT_EQ(m2.value, 40000u);

    // Another input device now: not touched.
    FakeControl m3;
    m3.value = 1000;
    InputVolumeKeeper k3;
    k3.Apply(m3, 50, 0);
    k3.Restore(m3, 50, 1);
    EXPECT_EQ(m3.value, 32768u);
}

TEST(InputVolume, UnreadableSettingKeepsTheMicrophoneVolume) {
    struct { const char* text; double percent; } cases[] = {
        {"80", 80}, {" 35 ", 35}, {"12,5", 12.5}, {"0", 0}, {"99999", InputVolumeKeeper::kNone},
        {"", InputVolumeKeeper::kNone}, {"loud", InputVolumeKeeper::kNone}, {"50%", InputVolumeKeeper::kNone},
        {"-", InputVolumeKeeper::kNone},
    };
    for (auto& c : cases) EXPECT_EQ(InputVolumeFromText(c.text), c.percent) << c.text;
    // Applied at start, a value that is no number sets nothing: the microphone is not muted.
    FakeControl mic;
    mic.value = 30000;
    InputVolumeKeeper k;
    k.Apply(mic, InputVolumeFromText("laut"), 0);
    EXPECT_EQ(mic.writes, 0);
    EXPECT_EQ(mic.value, 30000u);
}

}  // namespace
