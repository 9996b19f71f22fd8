// "SpoolSaftly" of section "VL2000": muted spooling plays silence.
#include "soundkernel/TVLAudioPlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/uPlayerMath.h"

namespace {

std::string Here(const char* name) {
    char dir[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, dir);
    return std::string(dir) + "\\" + name;
}

// Puts the key back as it was found.
struct SettingGuard {
    std::string old;
    bool had;
    SettingGuard() {
        char buf[64];
        GetPrivateProfileStringA("VL2000", "SpoolSaftly", "\x01", buf, sizeof buf, "verolan.ini");
        had = std::string(buf) != "\x01";
        old = buf;
    }
    ~SettingGuard() {
        WritePrivateProfileStringA("VL2000", "SpoolSaftly", had ? old.c_str() : nullptr, "verolan.ini");
    }
};

TEST(SafeSpooling, SettingIsReadAndMutedSpoolingIsSilent) {
    vl::TSyncHelper sync;
    SettingGuard guard;
    std::string path = Here("safe.wav");
    std::vector<uint8_t> b = vl::MakeSoundHeader(1, 11025);
    uint32_t data = 20000, riff = data + 36;
    std::memcpy(&b[4], &riff, 4);
    std::memcpy(&b[40], &data, 4);
    b.resize(44 + data, 0x40);
    for (const char* setting : {"1", "0"}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), b.size());
        WritePrivateProfileStringA("VL2000", "SpoolSaftly", setting, "verolan.ini");
        vl::SoundFileInfo info{};
        vl::TVLAudioPlayer p(path, info);
        ASSERT_EQ(p.resultCode, 0);
        EXPECT_EQ(p.safeSpooling, std::string(setting) == "1");
        p.forwardSpeed = 1.1;
        p.SetMute(true);
        std::vector<int16_t> out(4096, 7);
        uint32_t len = 8192;
        bool spooling = false;
        double end = 0;
        ASSERT_TRUE(p.FillBuffer(reinterpret_cast<uint8_t*>(out.data()), len, spooling, end));
        EXPECT_TRUE(spooling);
        EXPECT_EQ(len, 2 * vl::SnippetBytes(4096, 1.1));
        for (uint32_t i = 0; i < len / 2; ++i) ASSERT_EQ(out[i], 0) << setting;
    }
}

}  // namespace
