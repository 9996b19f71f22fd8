/*
 * Checks the player arithmetic against fixed values: clipping at the 16-bit bounds, mono
 * duplication and stereo pass-through, the two level curves, and spool speeds with the snippet
 * sizes they give. Each expected number can be traced by hand from the formulas.
 */
#include "soundkernel/uPlayerMath.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PlayerMath, VolumeClips) {
    // 16383 x 2 = 32766 and -16384 x 2 = -32768 sit just inside the range and pass unclipped,
    // while 20000 x 2 = 40000 clips; 300 x 5 / 6 checks rounding of a fractional factor.
    struct { int16_t in; double f; int16_t out; } cases[] = {
        {20000, 2.0, 32767}, {-20000, 2.0, -32768}, {1000, 1.25, 1250}, {-1000, 1.25, -1250},
        {16383, 2.0, 32766}, {-16384, 2.0, -32768}, {300, 5.0 / 6, 250}, {0, 2.0, 0},
    };
    for (auto& c : cases) EXPECT_EQ(vl::ScaleSample(c.in, c.f), c.out) << c.in << " x " << c.f;
}

TEST(PlayerMath, MonoIsDuplicatedStereoKept) {
    std::vector<int16_t> mono = {1, -2, 3, 20000};
    // Filled with 77 so that any slot left unwritten would show in the comparison.
    std::vector<int16_t> out(8, 77);
    int64_t sum = 0;
    int32_t frames = 0;
    // 8 input bytes are 4 mono samples, so 16 output bytes; 20000 x 2 clips to 32767 on both
    // channels and enters the sum already clipped.
    EXPECT_EQ(vl::CopyWithVolume(mono.data(), 8, false, 2.0, out.data(), sum, frames), 16u);
    EXPECT_EQ(out, (std::vector<int16_t>{2, 2, -4, -4, 6, 6, 32767, 32767}));
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(sum, 2 + 4 + 6 + 32767);

    std::vector<int16_t> stereo = {10, -20, 30, -40};
    std::vector<int16_t> out2(4);
    sum = 0;
    frames = 0;
    EXPECT_EQ(vl::CopyWithVolume(stereo.data(), 8, true, 1.0, out2.data(), sum, frames), 8u);
    EXPECT_EQ(out2, stereo);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(sum, 40);  // left values only
}

TEST(PlayerMath, Levels) {
    EXPECT_EQ(vl::OutputLevelFor(0, 0), -99);           // average taken as 1
    // 32767 x 10 over 10 frames averages 32767, whose power rounds to 76, giving 76 - 100.
    EXPECT_EQ(vl::OutputLevelFor(32767 * 10, 10), -24);  // 32767^0.4166 = 76.3
    std::vector<int16_t> silent(100, 0), loud(100, -32768), mid(100, 1000);
    EXPECT_EQ(vl::InputLevelFor(silent.data(), 100), -98);  // 2.5 rounds to even: 2
    EXPECT_EQ(vl::InputLevelFor(mid.data(), 100), -75);     // 1000^0.3333 = 9.99 -> 10 x 2.5 = 25
    EXPECT_EQ(vl::InputLevelFor(loud.data(), 100), -20);    // 32.0 -> 32 x 2.5 = 80
}

TEST(PlayerMath, SpoolSpeedsAndSnippets) {
    EXPECT_DOUBLE_EQ(vl::SpoolSpeed(10, 2), 1.3);  // 1.6 s of fast forward with step 10
    EXPECT_DOUBLE_EQ(vl::SpoolSpeed(1, 0), 1.1);
    EXPECT_NEAR(vl::SpoolSpeed(50, 3), 2.6, 1e-12);
    // Each size is round(n / speed) taken up to a multiple of 4: 4096 / 2.6 = 1575.4 -> 1575 ->
    // 1576 and 100 / 3 = 33.3 -> 33 -> 36; speed 0 returns n unchanged.
    struct { uint32_t n; double speed; uint32_t out; } cases[] = {
        {4096, 1.1, 3724}, {4096, 1.3, 3152}, {4096, 2.6, 1576}, {100, 3.0, 36}, {4096, 0, 4096},
    };
    for (auto& c : cases) EXPECT_EQ(vl::SnippetBytes(c.n, c.speed), c.out) << c.n << " / " << c.speed;
    // Mono at 11025 Hz is 22050 bytes per second, so 4096 bytes last about 185.8 ms.
    EXPECT_NEAR(vl::BlockDurationMs(4096, 1, 11025), 4096 * 1000.0 / 22050, 1e-9);
}

}  // namespace
