// The recorder's core with the real sound kernel beside the program: a new
// dictation recorded, paused and closed is a valid file of the chosen quality.
#include "recorder/ApiSupport.h"
#include "recorder/modIni.h"
#include "recorder/modKernel.h"
#include "recorder/modSound.h"
#include "recorder/vleDictation.h"
#include "recorder/vleSeams.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

namespace {

using namespace vlpc;

// Runs window messages (the kernel's devices report through them) until
// done() holds or the bound has passed.
bool PumpUntil(const std::function<bool()>& done, DWORD boundMs = 30000) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > boundMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    return true;
}

struct WaveFacts {
    bool riff = false;
    uint16_t tag = 0, channels = 0, blockAlign = 0;
    uint32_t rate = 0, riffSize = 0, dataSize = 0, fileSize = 0;
};

uint32_t U32(const std::vector<char>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t U16(const std::vector<char>& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// Walks the chunks of the first RIFF part; every size checked against the file.
WaveFacts ReadWave(const std::string& path) {
    WaveFacts f;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> b((std::istreambuf_iterator<char>(in)), {});
    f.fileSize = static_cast<uint32_t>(b.size());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) || std::memcmp(b.data() + 8, "WAVE", 4)) return f;
    f.riffSize = U32(b, 4);
    if (f.riffSize + 8 > b.size()) return f;
    size_t at = 12, end = f.riffSize + 8;
    bool fmt = false, data = false;
    while (at + 8 <= end) {
        uint32_t size = U32(b, at + 4);
        if (at + 8 + size > end) return f;
        if (!std::memcmp(b.data() + at, "fmt ", 4) && size >= 16) {
            f.tag = U16(b, at + 8);
            f.channels = U16(b, at + 10);
            f.rate = U32(b, at + 12);
            f.blockAlign = U16(b, at + 20);
            fmt = true;
        } else if (!std::memcmp(b.data() + at, "data", 4)) {
            f.dataSize = size;
            data = true;
        }
        at += 8 + size + (size & 1);
    }
    f.riff = fmt && data;
    return f;
}

TEST(KernelEndToEnd, NewRecordPauseCloseLeavesADictation) {
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    std::string dir = std::string(cwd) + "\\dict";
    CreateDirectoryA(dir.c_str(), nullptr);
    SettingsFileName = std::string(cwd) + "\\e2e-settings.ini";
    DeleteFileA(SettingsFileName.c_str());
    WriteKey(ini::NetworkDrive, dir);  // a dictation folder: GSM 6.10 at 11025 Hz
    WriteKey(ini::Counter, "0");
    std::string expected = dir + "\\VLPC001.wav";
    DeleteFileA(expected.c_str());

    SetSoundKernelPath("");  // VLTSound.dll beside the program, by full path
    ASSERT_TRUE(BindSoundKernel()) << SoundKernelPath();
    vle = VleValues{};
    vle.VosValue = 0;  // no voice activation: the silent test device records all the same

    OpenSoundFile("new");
    ASSERT_EQ(vle.CurrentSoundFile, expected);
    EXPECT_EQ(SendAudioCommand("record"), 0);
    EXPECT_TRUE(PumpUntil([] { return GetAudioState() == rsRecording && GetAudioTimeMs() >= 1500; }))
        << "state " << GetAudioState() << ", " << GetAudioTimeMs() << " ms";
    EXPECT_EQ(SendAudioCommand("pause"), 0);
    PumpUntil([] { return GetAudioState() != rsRecording; }, 5000);
    double recorded = GetAudioTimeMs();
    EXPECT_GE(recorded, 1000);
    EXPECT_EQ(SendAudioCommand("close"), 0);
    EXPECT_EQ(GetAudioState(), rsNoFileLoaded);

    WaveFacts f = ReadWave(expected);
    ASSERT_TRUE(f.riff) << "not a valid RIFF WAVE file: " << expected << " (" << f.fileSize << " bytes)";
    EXPECT_EQ(f.tag, 49);
    EXPECT_EQ(f.rate, 11025u);
    EXPECT_EQ(f.channels, 1);
    ASSERT_GT(f.blockAlign, 0);
    EXPECT_EQ(f.dataSize % f.blockAlign, 0u);
    // GSM 6.10: 65 bytes per 320 samples; at least the second recorded.
    EXPECT_GE(f.dataSize, 11025u * 65 / 320);

    UnloadSoundKernel();
    SettingsFileName = "verolan.ini";
}

}  // namespace
