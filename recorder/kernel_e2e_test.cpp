// The recorder's core with the real sound kernel beside the program: a new
// dictation recorded, paused and closed is a valid file of the chosen quality;
// a file another program makes under a new dictation's name is left alone.
#include "recorder/ApiSupport.h"
#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/modKernel.h"
#include "recorder/modMicWatch.h"
#include "recorder/modSound.h"
#include "recorder/testing/TestFolder.h"
#include "recorder/vleDictation.h"
#include "recorder/vleSeams.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"

#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace vlpc;
using vl::test::ReadAll;
using vl::test::WriteAll;
using vltest::ClearFolder;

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

// The recorder's core and the real kernel on a dictation folder of its own
// (GSM 6.10 at 11025 Hz); the name field holds no proposal.
class KernelEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        char cwd[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof cwd, cwd);
        dir = std::string(cwd) + "\\dict";
        CreateDirectoryA(dir.c_str(), nullptr);
        ClearFolder(dir);
        SettingsFileName = std::string(cwd) + "\\e2e-settings.ini";
        DeleteFileA(SettingsFileName.c_str());
        WriteKey(ini::NetworkDrive, dir);
        WriteKey(ini::Counter, "0");
        SetSoundKernelPath("");  // VLTSound.dll beside the program, by full path
        ASSERT_TRUE(BindSoundKernel()) << SoundKernelPath();
        vle = VleValues{};
        vle.VosValue = 0;  // no voice activation: the silent test device records all the same
        Seams().files->SetNameField("name");
    }
    void TearDown() override {
        NewNameChecked = nullptr;
        SetSeams(nullptr, nullptr, nullptr, nullptr);
        OpenSoundFile("");
        disk.reset();  // unmounted once nothing is open on it, also when the test failed
        UnloadSoundKernel();
        SettingsFileName = "verolan.ini";
    }
    // New with the name field and the counter as given, no dictation open before.
    void StartNew(const char* field, const char* counter) {
        OpenSoundFile("");
        WriteKey(ini::Counter, counter);
        Seams().files->SetNameField(field);
        OpenSoundFile("new");
    }
    // Records until the dictation holds at least ms, then pauses.
    void RecordFor(double ms) {
        EXPECT_EQ(SendAudioCommand("record"), 0);
        EXPECT_TRUE(PumpUntil([&] { return GetAudioState() == rsRecording && GetAudioTimeMs() >= ms; }))
            << "state " << GetAudioState() << ", " << GetAudioTimeMs() << " ms";
        EXPECT_EQ(SendAudioCommand("pause"), 0);
        PumpUntil([] { return GetAudioState() != rsRecording; }, 5000);
    }
    std::string dir;
    std::unique_ptr<vl::test::TestDisk> disk;
};

TEST_F(KernelEndToEnd, NewRecordPauseCloseLeavesADictation) {
    std::string expected = dir + "\\VLPC001.wav";
    OpenSoundFile("new");
    ASSERT_EQ(vle.CurrentSoundFile, expected);
    RecordFor(1500);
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
}

// Files another program may make under a new dictation's name: none of them
// is ever opened, deleted or overwritten.
const std::vector<vl::test::ForeignFile> kOtherFiles = vl::test::ForeignFiles();

// Another program makes a file of the new dictation's name right after the
// recorder found the name free, before the kernel is given it: the recorder
// takes the next free name, shows it and records there.
TEST_F(KernelEndToEnd, AFileMadeUnderTheChosenNameIsLeftAlone) {
    for (const vl::test::ForeignFile& other : kOtherFiles) {
        SCOPED_TRACE(other.what);
        OpenSoundFile("");
        ClearFolder(dir);
        const std::string taken = dir + "\\VLPC001.wav", next = dir + "\\VLPC002.wav";
        NewNameChecked = [&](const std::string& path) {
            if (path == taken) WriteAll(path, other.bytes);
        };
        StartNew("name", "0");
        EXPECT_EQ(vle.CurrentSoundFile, next);
        EXPECT_EQ(Seams().files->NameField(), "VLPC002");
        RecordFor(300);
        EXPECT_EQ(SendAudioCommand("close"), 0);
        EXPECT_EQ(ReadAll(taken), other.bytes);
        WaveFacts f = ReadWave(next);
        EXPECT_TRUE(f.riff);
        EXPECT_GT(f.dataSize, 0u);
    }
}

// Another program makes a file of the new dictation's name between New and
// the record key (the user may record long after): the take goes to the next
// free name, never into that file; deleting the new dictation before a take
// deletes nothing of it. Numbered and typed names.
TEST_F(KernelEndToEnd, AFileMadeBeforeTheFirstTakeIsLeftAlone) {
    struct Name {
        const char* field;
        const char* first;
        const char* next;
    } names[] = {{"name", "VLPC001", "VLPC002"}, {"Brief", "Brief", "Brief_2"}};
    for (const Name& n : names) {
        for (const vl::test::ForeignFile& other : kOtherFiles) {
            SCOPED_TRACE(std::string(n.field) + ", " + other.what);
            OpenSoundFile("");
            ClearFolder(dir);
            const std::string taken = dir + "\\" + n.first + ".wav", next = dir + "\\" + n.next + ".wav";
            StartNew(n.field, "0");
            ASSERT_EQ(vle.CurrentSoundFile, taken);
            WriteAll(taken, other.bytes);
            RecordFor(300);
            EXPECT_EQ(vle.CurrentSoundFile, next);
            EXPECT_EQ(Seams().files->NameField(), n.next);
            EXPECT_EQ(SendAudioCommand("close"), 0);
            EXPECT_EQ(ReadAll(taken), other.bytes);
            WaveFacts f = ReadWave(next);
            EXPECT_TRUE(f.riff);
            EXPECT_GT(f.dataSize, 0u);

            DeleteFileA(next.c_str());
            StartNew(n.field, "1");
            ASSERT_EQ(vle.CurrentSoundFile, next);
            WriteAll(next, other.bytes);
            CloseDictation(true);
            EXPECT_EQ(ReadAll(next), other.bytes);
            EXPECT_TRUE(FileExists(next));
        }
    }
}

// The boxes the recorder shows in the file view.
struct ErrorBoxes : IFileView {
    std::vector<std::string> texts;
    void ShowError(const std::string& text) override { texts.push_back(text); }
};

// A take a crash left beside a dictation on a full disk: the recorder opens
// the dictation as it was and says once that the take is kept; the take
// file stays byte for byte. Opened again with room, the take is in the
// dictation and nothing is said.
TEST_F(KernelEndToEnd, ATakeACrashLeftOnAFullDiskIsKeptAndTold) {
    const std::string small = dir + "\\small";
    disk = std::make_unique<vl::test::TestDisk>(small, 320);
    ASSERT_TRUE(disk->Mounted()) << disk->Error();
    const std::string wav = small + "\\Brief.wav", take = small + "\\Brief.INT", filler = small + "\\filler.bin";
    const vl::test::Bytes before =
        vl::test::PcmWave(vl::test::Samples16(6 * 11025, [](size_t i) { return static_cast<int16_t>(i % 3000); }));
    WriteAll(wav, before);
    vl::test::Bytes takeBytes(4);
    vl::test::Set32(takeBytes, 0, 44 + 22050);
    takeBytes.resize(4 + 90000, 0x11);
    WriteAll(take, takeBytes);
    {
        // No byte more fits on the disk.
        std::ofstream fill(filler, std::ios::binary);
        const std::vector<char> page(4096, 0x5A);
        while (fill.write(page.data(), page.size())) {
        }
    }
    ErrorBoxes boxes;
    SetSeams(nullptr, &boxes, nullptr, nullptr);

    OpenSoundFile(wav);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], CrashTakeKeptText(TakeFault::DiskFull, wav, IsGerman()));
    EXPECT_EQ(ReadAll(take), takeBytes);
    EXPECT_EQ(ReadAll(wav), before);
    EXPECT_DOUBLE_EQ(GetAudioTimeMs(), 6000);

    DeleteFileA(filler.c_str());
    OpenSoundFile("");
    OpenSoundFile(wav);
    EXPECT_EQ(boxes.texts.size(), 1u);
    EXPECT_FALSE(FileExists(take));
    EXPECT_NEAR(GetAudioTimeMs(), (6 * 22050 + 90000) / 22.05, 1);
}

}  // namespace
