// "SpoolSaftly" of section "VL2000": muted spooling plays silence.
#include "soundkernel/TVLAudioPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"
#include "soundkernel/uPlayerMath.h"

namespace {

using vl::test::Here;

// Puts the key back as it was found.
struct SettingGuard {
    std::string old;
    bool had;
    SettingGuard() {
        char buf[64];
        // The one-byte default comes back only when the key is missing, so comparing against it
        // tells an absent key from a present one.
        GetPrivateProfileStringA("VL2000", "SpoolSaftly", "\x01", buf, sizeof buf, "verolan.ini");
        had = std::string(buf) != "\x01";
        old = buf;
    }
    ~SettingGuard() {
        // Writing a null value deletes the key, so a key that was absent before the test is absent
        // again afterwards.
        WritePrivateProfileStringA("VL2000", "SpoolSaftly", had ? old.c_str() : nullptr, "verolan.ini");
    }
};

TEST(SafeSpooling, SettingIsReadAndMutedSpoolingIsSilent) {
    vl::TSyncHelper sync;
    SettingGuard guard;
    std::string path = Here("safe.wav");
    const vl::test::Bytes b = vl::test::PcmWave(vl::test::Bytes(20000, 0x40));
    for (const char* setting : {"1", "0"}) {
        vl::test::WriteAll(path, b);
        WritePrivateProfileStringA("VL2000", "SpoolSaftly", setting, "verolan.ini");
        vl::SoundFileInfo info{};
        vl::TVLAudioPlayer p(path, info);
        ASSERT_EQ(p.resultCode, 0);
        EXPECT_EQ(p.safeSpooling, std::string(setting) == "1");
        p.forwardSpeed = 1.1;
        p.SetMute(true);
        // The buffer is prefilled with 7, so the zeros checked below must have been written by
        // FillBuffer.
        std::vector<int16_t> out(4096, 7);
        uint32_t len = 8192;
        bool spooling = false;
        double end = 0;
        ASSERT_TRUE(p.FillBuffer(reinterpret_cast<uint8_t*>(out.data()), len, spooling, end));
        EXPECT_TRUE(spooling);
        // A shortened snippet, doubled because mono is written to both output channels.
        EXPECT_EQ(len, 2 * vl::SnippetBytes(4096, 1.1));
        for (uint32_t i = 0; i < len / 2; ++i) ASSERT_EQ(out[i], 0) << setting;
    }
}

}  // namespace
