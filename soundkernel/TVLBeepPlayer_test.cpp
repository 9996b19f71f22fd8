// The two beeps carried by VLTSound.dll, the beep player's single stereo
// fill, and a long sound cut off after 200 ms on Wine's wave-out device.
#include "soundkernel/TVLBeepPlayer.h"

#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/testing/WavFixture.h"
#include "soundkernel/uKernelState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using vl::TVLBeepPlayer;
using vl::TWaveImage;

using namespace vl::test;

// A PCM mono 16-bit 11025 Hz image of n samples (a tone), with a "LIST"
// chunk before the data so the "data" scan has to look past it.
std::vector<uint8_t> Wave(uint32_t samples) {
    std::vector<uint8_t> w;
    w.reserve(64 + samples * 2);
    PutId(w, "RIFF"); Put32(w, 0); PutId(w, "WAVE");
    PutId(w, "fmt "); Put32(w, 16); Put16(w, 1); Put16(w, 1); Put32(w, 11025); Put32(w, 22050); Put16(w, 2); Put16(w, 16);
    PutId(w, "LIST"); Put32(w, 4); PutId(w, "INFO");
    PutId(w, "data"); Put32(w, samples * 2);
    for (uint32_t i = 0; i < samples; ++i) Put16(w, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.5))));
    return w;
}

TEST(BeepResources, TheLibraryCarriesBothBeeps) {
    HMODULE dll = LoadLibraryExA("VLTSound.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(dll, nullptr);
    struct { const char* name; uint32_t size; } beeps[] = {{"WaveBeep", 4026}, {"WaveBeep1", 3096}};
    for (auto& b : beeps) {
        TWaveImage w = vl::FindWaveResource(b.name, dll);
        ASSERT_EQ(w.size, b.size) << b.name;
        EXPECT_EQ(std::memcmp(w.bytes, "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(w.bytes + 8, "WAVEfmt ", 8), 0);
        EXPECT_EQ(Le16(w.bytes + 20), 1);      // PCM
        EXPECT_EQ(Le16(w.bytes + 22), 1);      // mono
        EXPECT_EQ(Le32(w.bytes + 24), 11025u);
        EXPECT_EQ(Le16(w.bytes + 34), 16);
        TVLBeepPlayer p(w, -1);
        EXPECT_EQ(p.DataBytes(), b.size - 44) << b.name;
        EXPECT_EQ(p.Output().BufferSize(), 2 * (b.size - 44));
        EXPECT_EQ(p.Output().Format().nChannels, 2);
    }
    EXPECT_EQ(vl::FindWaveResource("NoSuchBeep", dll).size, 0u);
    FreeLibrary(dll);
}

TEST(BeepPlayer, FillsEverySampleTwiceAndOnlyOnce) {
    auto wave = Wave(300);
    TVLBeepPlayer p({wave.data(), static_cast<uint32_t>(wave.size())}, -1);
    ASSERT_EQ(p.DataBytes(), 600u);
    std::vector<int16_t> out(p.Output().BufferSize() / 2, 0x7777);
    uint32_t len = p.Output().BufferSize();
    bool spooling = true;
    uint32_t end = 99;
    ASSERT_TRUE(p.Fill(reinterpret_cast<char*>(out.data()), len, spooling, end));
    EXPECT_EQ(len, 1200u);
    EXPECT_FALSE(spooling);
    const uint8_t* data = wave.data() + wave.size() - 600;
    for (int i = 0; i < 300; ++i) {
        int16_t s;
        std::memcpy(&s, data + 2 * i, 2);
        ASSERT_EQ(out[2 * i], s);
        ASSERT_EQ(out[2 * i + 1], s);
    }
    len = p.Output().BufferSize();
    EXPECT_FALSE(p.Fill(reinterpret_cast<char*>(out.data()), len, spooling, end));
    EXPECT_EQ(len, 0u);
}

TEST(BeepPlayer, ADataSizeBeyondTheImageIsBounded) {
    auto wave = Wave(100);
    const uint32_t big = 1u << 30;
    std::memcpy(wave.data() + wave.size() - 200 - 4, &big, 4);
    TVLBeepPlayer p({wave.data(), static_cast<uint32_t>(wave.size())}, -1);
    EXPECT_EQ(p.DataBytes(), 200u);
    TVLBeepPlayer none({wave.data(), 20}, -1);  // no "data" within the image
    EXPECT_EQ(none.DataBytes(), 0u);
}

TEST(BeepPlayer, AMissingSoundPlaysNothingAndClearsTheFlag) {
    vl::TSyncHelper helper;
    TVLBeepPlayer p(0, -1);  // the test program carries no beeps
    EXPECT_EQ(p.DataBytes(), 0u);
    EXPECT_FALSE(p.Output().Start());
    EXPECT_TRUE(p.Output().NoFilledBuffer());
    EXPECT_EQ(vl::PlayBeep({}, -1), 0u);
    EXPECT_FALSE(vl::BeepPlaying());
}

TEST(BeepPlayer, ALongSoundIsCutOffAfter200Ms) {
    vl::TSyncHelper helper;
    // Wine's device runs ahead of the clock, so the sound is long enough that
    // only a stop can end it early.
    auto wave = Wave(11025 * 20);
    const uint32_t played = vl::PlayBeep({wave.data(), static_cast<uint32_t>(wave.size())}, -1);
    EXPECT_GT(played, 0u);
    EXPECT_LT(played, 15000u);  // stopped long before its end
    EXPECT_FALSE(vl::BeepPlaying());
    // The device is free again: a second beep starts as well.
    EXPECT_GT(vl::PlayBeep({wave.data(), static_cast<uint32_t>(wave.size())}, -1), 0u);
}

// Commands 262 and 264 in the library itself find their sound: the call
// then holds the thread for the 200 ms the beep may sound.
TEST(BeepResources, BeepCommandsOfTheLibraryPlayTheirSound) {
    HMODULE dll = LoadLibraryA("VLTSound.dll");
    ASSERT_NE(dll, nullptr);
    using Force = int32_t(WINAPI*)(HWND, int32_t, int32_t*, void*);
    auto force = reinterpret_cast<Force>(reinterpret_cast<void*>(GetProcAddress(dll, "ForceAudio")));
    ASSERT_NE(force, nullptr);
    uint8_t info[31] = {};
    for (int32_t command : {262, 264}) {
        int32_t one = 1;
        const DWORD t0 = GetTickCount();
        EXPECT_EQ(force(nullptr, command, &one, info), 0);
        EXPECT_GE(GetTickCount() - t0, 180u) << command;
    }
    FreeLibrary(dll);
}

}  // namespace
