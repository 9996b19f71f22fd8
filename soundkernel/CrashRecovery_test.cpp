// A dictation survives a crash: a child process records through ForceAudio,
// is killed, and command 13 of this process recovers everything that reached
// the backup file and the ".INT" take.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "soundkernel/TVLAudioPlayer.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/libshared/testing/Crash.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"
#include "soundkernel/libshared/testing/WavFixture.h"
#include "soundkernel/uAudioMain.h"

namespace {

using namespace vl::test;

bool WaitFor(const std::function<bool()>& cond, HANDLE child, DWORD timeoutMs = 60000) {
    const DWORD start = GetTickCount();
    while (!cond()) {
        if (GetTickCount() - start > timeoutMs) return false;
        if (WaitForSingleObject(child, 20) == WAIT_OBJECT_0) return false;  // the child gave up
    }
    return true;
}

// Starts the child, waits until enough has reached the file, kills it.
// Returns the size the file had just before the kill.
int64_t RecordAndKill(const std::string& backup, const char* mode, const std::string& watch, int64_t atLeast) {
    std::string cmd = "\"" + vl::test::ExeFolder() + "kernel_record_child.exe\" \"" + backup + "\" " + mode;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << cmd;
    if (!pi.hProcess) return -1;
    bool ok = WaitFor([&] { return vl::FileSizeOf(watch) >= atLeast; }, pi.hProcess);
    int64_t seen = vl::FileSizeOf(watch);
    const DWORD code = KillAsCrash(pi);
    EXPECT_TRUE(ok) << "child exit code " << code;
    return ok ? seen : -1;
}

int32_t Force(int32_t command, const std::string& text, vl::SoundFileInfo* info) {
    int32_t slot = static_cast<int32_t>(reinterpret_cast<uintptr_t>(text.c_str()));
    return vl::ForceAudio(nullptr, command, &slot, info);
}

class CrashRecovery : public ::testing::Test {
protected:
    void SetUp() override {
        sync_ = std::make_unique<vl::TSyncHelper>();
        vl::ResetKernel();
    }
    void TearDown() override {
        int32_t none = 0;
        vl::ForceAudio(nullptr, vl::PLAYER_CLOSE_SOUNDFILE, &none, nullptr);
        vl::ResetKernel();
        sync_.reset();
    }
    std::unique_ptr<vl::TSyncHelper> sync_;
};

TEST_F(CrashRecovery, OverwriteRecordingSurvivesAKill) {
    std::string backup = Here("crash.wav");
    DeleteFileA(backup.c_str());
    int64_t seen = RecordAndKill(backup, "overwrite", backup, 44 + 4 * 8192);
    ASSERT_GT(seen, 0);

    vl::SoundFileInfo info{};
    ASSERT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, backup, &info), 0);
    ASSERT_NE(vl::Kernel().mainPlayer, nullptr);
    const int32_t data = vl::Kernel().mainPlayer->stream->dataSize;
    EXPECT_GE(44 + int64_t(data), seen);  // nothing that had reached the file is lost
    int32_t none = 0;
    ASSERT_EQ(vl::ForceAudio(nullptr, vl::PLAYER_CLOSE_SOUNDFILE, &none, nullptr), 0);
    Bytes f = ReadAll(backup);
    ASSERT_GE(f.size(), 44u + data);
    auto* s = reinterpret_cast<const int16_t*>(&f[44]);
    for (int32_t i = 0; i < data / 2; ++i) ASSERT_EQ(s[i], static_cast<int16_t>(i * 3 + 1)) << i;
}

TEST_F(CrashRecovery, InsertTakeSurvivesAKill) {
    std::string backup = Here("crashins.wav");
    std::string take = Here("crashins.INT");
    DeleteFileA(take.c_str());
    // The dictation the take goes into: 2 s of a sawtooth.
    const Bytes base = vl::test::PcmWave(
        vl::test::Samples16(22050, [](size_t i) { return static_cast<int16_t>(-(int32_t(i) % 5000) - 7); }));
    vl::test::WriteAll(backup, base);

    int64_t seen = RecordAndKill(backup, "insert", take, 4 + 3 * 8192);
    ASSERT_GT(seen, 0);
    EXPECT_EQ(ReadAll(backup), base);  // the dictation itself is untouched until the merge

    vl::SoundFileInfo info{};
    ASSERT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, backup, &info), 0);
    EXPECT_FALSE(vl::FileExists(take));
    ASSERT_NE(vl::Kernel().mainPlayer, nullptr);
    const int32_t inserted = vl::Kernel().mainPlayer->stream->dataSize - 44100;
    EXPECT_GE(4 + int64_t(inserted), seen);
    int32_t none = 0;
    ASSERT_EQ(vl::ForceAudio(nullptr, vl::PLAYER_CLOSE_SOUNDFILE, &none, nullptr), 0);

    Bytes f = ReadAll(backup);
    const size_t at = 44 + 11024;  // 500 ms, whole blocks
    ASSERT_EQ(f.size(), base.size() + inserted + 808);
    EXPECT_TRUE(std::equal(base.begin() + 44, base.begin() + at, f.begin() + 44));
    auto* s = reinterpret_cast<const int16_t*>(&f[at]);
    for (int32_t i = 0; i < inserted / 2; ++i) ASSERT_EQ(s[i], static_cast<int16_t>(i * 3 + 1)) << i;
    EXPECT_TRUE(std::equal(base.begin() + at, base.end(), f.begin() + at + inserted));
}

}  // namespace

namespace {

// A dictation with the given additions behind its sound.
Bytes Dictation(const Bytes& part, const Bytes& markers) {
    Bytes f = PcmWave(Samples16(3 * 11025, [](size_t i) { return static_cast<int16_t>(i * 37 % 20000 - 10000); }));
    f.insert(f.end(), part.begin(), part.end());
    f.insert(f.end(), vl::kMarkerId, vl::kMarkerId + 8);
    f.insert(f.end(), markers.begin(), markers.end());
    return f;
}

}  // namespace

// The recorder keeps its current dictation open while it sits idle. A
// process that has it open through VLTSound.dll is killed: the next open
// finds the instruction part and the markers again (a marker set just before
// the kill too), and its close gives the dictation back byte for byte.
TEST_F(CrashRecovery, AKillWithTheDictationOpenKeepsItsPartAndMarkers) {
    const Bytes part = PcmWave(Samples16(11025 * 3 / 2, [](size_t i) { return static_cast<int16_t>(i % 3000); }));
    Bytes markers(800);
    for (size_t i = 0; i < markers.size(); ++i) markers[i] = static_cast<uint8_t>(i * 13 + 5);
    const int64_t marker7 = 0x40A3880000000000LL;  // 2500.0 ms, as the recorder stores a position
    struct Case {
        const char* what;
        Bytes part;
    } cases[] = {{"with an instruction part", part}, {"markers only", {}}};
    const std::string folder = FreshFolder(CurrentTestName());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder + "\\Brief.wav";
        const Bytes original = Dictation(c.part, markers);
        WriteAll(path, original);
        const size_t soundBytes = original.size() - c.part.size() - 808;

        std::string cmd = "\"" + ExeFolder() + "kernel_open_child.exe\" \"" + path + "\" 7 " + std::to_string(marker7);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << cmd;
        const bool opened = WaitFor([&] { return Exists(path + ".open"); }, pi.hProcess);
        const DWORD code = KillAsCrash(pi);
        DeleteFileA((path + ".open").c_str());
        ASSERT_TRUE(opened) << "child exit code " << code;
        // What the kill left: the file cut to its sound, the rest beside it.
        EXPECT_EQ(vl::FileSizeOf(path), int64_t(soundBytes));

        vl::SoundFileInfo info{};
        ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path, &info), 0);
        EXPECT_EQ(vl::Kernel().mainPlayer->stream->instructionPath.empty(), c.part.empty());
        int32_t index = 7;
        double got = 0;
        vl::ReturnAudio(vl::AM_QUERY_GET_MARKER, &index, &got, nullptr, &info);
        int64_t gotBits = 0;
        std::memcpy(&gotBits, &got, 8);
        EXPECT_EQ(gotBits, marker7);
        int32_t none = 0;
        ASSERT_EQ(vl::ForceAudio(nullptr, vl::PLAYER_CLOSE_SOUNDFILE, &none, &info), 0);

        Bytes expected = original;
        std::memcpy(&expected[expected.size() - 800 + 7 * 8], &marker7, 8);
        EXPECT_EQ(ReadAll(path), expected);
        EXPECT_FALSE(Exists(folder + "\\Brief.VFG"));
        EXPECT_FALSE(Exists(folder + "\\Brief.VFM"));
    }
}
