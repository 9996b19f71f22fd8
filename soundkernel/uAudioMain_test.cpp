#include "soundkernel/uAudioMain.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "soundkernel/TVLAudioPlayer.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/libshared/testing/ExportList.h"
#include "soundkernel/libshared/testing/Library.h"
#include "soundkernel/libshared/testing/Pump.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

namespace {

using namespace vl::test;

// A PCM dictation of dataBytes (mono 16 bit, 11025 Hz), data 0,1,2,...
std::string MakePcm(const char* name, uint32_t dataBytes) {
    const std::string path = Here(name);
    WriteAll(path, vl::test::PcmWave(vl::test::ByteSeries(dataBytes, [](size_t i) { return static_cast<uint8_t>(i); })));
    return path;
}

int32_t TextSlot(const std::string& s) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(s.c_str())); }

int32_t Force(int32_t command, int32_t param, vl::SoundFileInfo* info = nullptr) {
    vl::SoundFileInfo scratch{};
    return vl::ForceAudio(nullptr, command, &param, info ? info : &scratch);
}
int32_t Force(int32_t command, const std::string& text, vl::SoundFileInfo* info = nullptr) {
    return Force(command, TextSlot(text), info);
}

class Kernel : public ::testing::Test {
protected:
    void SetUp() override {
        sync_ = std::make_unique<vl::TSyncHelper>();
        vl::ResetKernel();
        vl::Kernel().lastResult = 0;
    }
    void TearDown() override {
        Force(vl::PLAYER_CLOSE_SOUNDFILE, 0);
        vl::ResetKernel();
        sync_.reset();
    }
    std::unique_ptr<vl::TSyncHelper> sync_;
};

TEST_F(Kernel, SoundFileInfoBytes) {
    std::string path = MakePcm("info.wav", 22050 * 3);  // 3 s
    vl::SoundFileInfo info;
    std::memset(&info, 0xCC, sizeof info);
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path, &info), 0);
    uint8_t b[31];
    std::memcpy(b, &info, 31);
    int32_t i32;
    double d;
    std::memcpy(&i32, b + 0, 4);
    EXPECT_EQ(i32, 22050 * 3 / 2);  // block count
    std::memcpy(&i32, b + 4, 4);
    EXPECT_EQ(i32, 44 + 22050 * 3);  // file size
    std::memcpy(&d, b + 8, 8);
    EXPECT_DOUBLE_EQ(d, 3.0);
    std::memcpy(&d, b + 16, 8);
    EXPECT_DOUBLE_EQ(d, 11025.0);
    EXPECT_EQ(b[24], 16);
    EXPECT_EQ(b[25], 1);
    EXPECT_EQ(b[26], 1);
    std::memcpy(&i32, b + 27, 4);
    EXPECT_EQ(i32, 2);
    EXPECT_EQ(std::memcmp(&vl::Kernel().info, &info, 31), 0);  // the kernel's own copy

    // Any call refreshes; without a player every byte is zero.
    vl::SoundFileInfo after;
    std::memset(&after, 0xCC, sizeof after);
    int32_t state = -1;
    vl::ReturnAudio(vl::AM_QUERY_STATE, &state, nullptr, nullptr, &after);
    EXPECT_EQ(std::memcmp(&after, &info, 31), 0);
    ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0, &after), 0);
    const uint8_t zeros[31] = {};
    EXPECT_EQ(std::memcmp(&after, zeros, 31), 0);
}

TEST_F(Kernel, GsmFileInfo) {
    std::string path = Here("gsm.wav");
    ASSERT_TRUE(vl::WriteSoundHeader(path, 49, 11025));
    vl::SoundFileInfo info{};
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path, &info), 0);
    EXPECT_EQ(info.FormatTag, 49);
    EXPECT_EQ(info.BitsPerSample, 0);
    EXPECT_EQ(info.BlockAlign, 65);
    EXPECT_EQ(info.FileSize, 60);
    ASSERT_NE(vl::Kernel().mainPlayer, nullptr);
    // Whole GSM blocks per buffer: the read block holds 2080 samples.
    EXPECT_EQ(vl::Kernel().blockSize % 640, 0);
    EXPECT_EQ(vl::Kernel().mainPlayer->readBlock, static_cast<uint32_t>(vl::Kernel().blockSize / 2));
}

// Query 9 gives a failure once, then 0; a later success does not hide it.
TEST_F(Kernel, LastErrorIsReadOnce) {
    EXPECT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, Here("missing.wav")), vl::AM_ERR_OPEN_FAILED);
    EXPECT_EQ(Force(vl::PLAYER_DEVICE, 0), 0);
    double d = -1;
    vl::ReturnAudio(vl::AM_QUERY_LAST_ERROR, nullptr, &d, nullptr, nullptr);
    EXPECT_EQ(d, 2.0);
    vl::ReturnAudio(vl::AM_QUERY_LAST_ERROR, nullptr, &d, nullptr, nullptr);
    EXPECT_EQ(d, 0.0);
    // A text that is no number raises inside the command: 255.
    std::string path = MakePcm("err.wav", 1000);
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    EXPECT_EQ(Force(vl::PLAYER_SET_VOLUME, std::string("loud")), vl::AM_ERR_EXCEPTION);
    vl::ReturnAudio(vl::AM_QUERY_LAST_ERROR, nullptr, &d, nullptr, nullptr);
    EXPECT_EQ(d, 255.0);
    EXPECT_NE(vl::Kernel().mainPlayer, nullptr);  // devices exist: the player stays
}

TEST_F(Kernel, VolumeAndVoiceStepTables) {
    struct { const char* in; double factor; } vol[] = {
        {"0", 1.25}, {"4", 2.0}, {"-4", 5.0 / 6}, {" 8 ", 3.0}, {"1", 1.25}, {"-20", 0.5},
    };
    std::string path = MakePcm("vol.wav", 1000);
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    for (auto& c : vol) {
        ASSERT_EQ(Force(vl::PLAYER_SET_VOLUME, std::string(c.in)), 0) << c.in;
        EXPECT_DOUBLE_EQ(vl::Kernel().volumeFactor, c.factor) << c.in;
    }
    struct { int32_t step, threshold; } voice[] = {{1, 400}, {2, 500}, {3, 600}, {750, 750}, {0, 0}};
    for (auto& c : voice) {
        ASSERT_EQ(Force(vl::RECORDER_VOICEACTIVATION_STEP, c.step), 0);
        EXPECT_EQ(vl::Kernel().voiceThreshold, c.threshold) << c.step;
    }
}

// A handler of the caller's window that calls the kernel while a command
// pumps messages: ForceAudio returns 0 at once and leaves the record alone;
// ReturnAudio, with its own flag, still answers.
struct Reentry {
    static inline int32_t forceResult = -1;
    static inline vl::SoundFileInfo forceInfo;
    static inline vl::SoundFileInfo returnInfo;
    static inline int32_t state = -1;
    static inline bool ran = false;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_APP + 1) {
            ran = true;
            std::memset(&forceInfo, 0xAB, sizeof forceInfo);
            std::string v = "4";
            int32_t slot = TextSlot(v);
            forceResult = vl::ForceAudio(nullptr, vl::PLAYER_SET_VOLUME, &slot, &forceInfo);
            std::memset(&returnInfo, 0xAB, sizeof returnInfo);
            vl::ReturnAudio(vl::AM_QUERY_STATE, &state, nullptr, nullptr, &returnInfo);
            return 0;
        }
        return DefWindowProcA(h, m, w, l);
    }
};

TEST_F(Kernel, ReentryFromAMessageHandlerReturnsAtOnce) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Reentry::Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VLReentryHost";
    RegisterClassA(&wc);
    HWND wnd = CreateWindowA("VLReentryHost", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(wnd, nullptr);
    std::string path = MakePcm("reentry.wav", 4000);
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    ASSERT_DOUBLE_EQ(vl::Kernel().volumeFactor, 1.0);
    PostMessageA(wnd, WM_APP + 1, 0, 0);
    // Command 258 pumps the thread's messages while the kernel is busy.
    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);
    ASSERT_TRUE(Reentry::ran);
    EXPECT_EQ(Reentry::forceResult, 0);
    EXPECT_DOUBLE_EQ(vl::Kernel().volumeFactor, 1.0);  // nothing changed
    uint8_t ab[31];
    std::memset(ab, 0xAB, 31);
    EXPECT_EQ(std::memcmp(&Reentry::forceInfo, ab, 31), 0);   // no refresh
    EXPECT_NE(std::memcmp(&Reentry::returnInfo, ab, 31), 0);  // the query ran
    EXPECT_FALSE(vl::Kernel().forceBusy);
    DestroyWindow(wnd);
}

TEST_F(Kernel, MarkersNameAndQueriesWithoutFile) {
    double pos = 123.0, level = 0;
    vl::ReturnAudio(vl::AM_QUERY_POSITION, nullptr, &pos, nullptr, nullptr);
    EXPECT_EQ(pos, 123.0);  // untouched without a file
    vl::ReturnAudio(vl::AM_QUERY_LEVEL, nullptr, &level, nullptr, nullptr);
    EXPECT_EQ(level, -100.0);

    std::string path = MakePcm("markers.wav", 2000);
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    double m = 0;
    uint8_t raw[8] = {1, 2, 3, 4, 5, 6, 7, 0xFF};
    std::memcpy(&m, raw, 8);
    for (int32_t idx : {0, 99, 100, -1}) vl::ReturnAudio(vl::AM_QUERY_SET_MARKER, &idx, &m, nullptr, nullptr);
    std::string buf(300, '\0');
    char* text = buf.data();
    int32_t len = 0;
    vl::ReturnAudio(vl::AM_QUERY_FILENAME, &len, nullptr, &text, nullptr);
    EXPECT_EQ(std::string(buf.c_str()), path);
    EXPECT_EQ(len, static_cast<int32_t>(path.size()));
    ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);

    Bytes file = ReadAll(path);
    ASSERT_EQ(file.size(), 44u + 2000 + 808);
    EXPECT_EQ(std::memcmp(&file[2044], "MARKER  ", 8), 0);
    EXPECT_EQ(std::memcmp(&file[2052], raw, 8), 0);
    EXPECT_EQ(std::memcmp(&file[2052 + 99 * 8], raw, 8), 0);

    // Reopened, the markers come back; the file is cut back to header plus data.
    std::memset(vl::Kernel().markers, 0, sizeof vl::Kernel().markers);
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    EXPECT_EQ(vl::FileSizeOf(path), 2044);
    int32_t idx = 99;
    double got = 0;
    vl::ReturnAudio(vl::AM_QUERY_GET_MARKER, &idx, &got, nullptr, nullptr);
    EXPECT_EQ(std::memcmp(&got, raw, 8), 0);
    int32_t has = -1;
    vl::ReturnAudio(vl::AM_QUERY_HAS_VERFUEGUNG, &has, nullptr, nullptr, nullptr);
    EXPECT_EQ(has, 0);
}

// Wine's null device gives one wave-in and one wave-out device.
TEST_F(Kernel, DeviceLists) {
    for (int32_t q : {vl::AM_QUERY_INPUT_DEVICES, vl::AM_QUERY_OUTPUT_DEVICES}) {
        std::string buf(1024, '\0');
        char* text = buf.data();
        int32_t len = -1;
        vl::ReturnAudio(q, &len, nullptr, &text, nullptr);
        std::string got(buf.c_str());
        std::string primary = q == vl::AM_QUERY_INPUT_DEVICES ? "Primärer Soundaufnahmetreiber\x01" : "Primärer Soundtreiber\x01";
        ASSERT_GE(got.size(), primary.size() + 2);
        EXPECT_EQ(got.substr(got.size() - primary.size()), primary);
        EXPECT_EQ(len, static_cast<int32_t>(got.size()));
        EXPECT_EQ(got.find('\x01'), got.size() - primary.size() - 1);  // exactly one device before it
    }
}

TEST_F(Kernel, BackupFolderAndSmallBackup) {
    EXPECT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, Here("nofolder\\backup.wav")), vl::AM_ERR_BACKUP_FOLDER);
    // A leftover under 1000 bytes without sound is dropped: a bare header, an empty file.
    for (uint32_t bytes : {0u, 1u}) {
        std::string backup = bytes ? MakePcm("backup.wav", 0) : Here("backup.wav");
        if (!bytes) WriteAll(backup, {});
        EXPECT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, backup), 0);
        EXPECT_FALSE(vl::FileExists(backup));
        EXPECT_EQ(vl::Kernel().mainPlayer, nullptr);
    }
    EXPECT_EQ(vl::Kernel().clipPath, Here("backup.CLP"));
    EXPECT_EQ(vl::Kernel().insertPath, Here("backup.INT"));
    // A short file with sound in it is the user's dictation: opened, not lost.
    std::string backup = MakePcm("short.wav", 500);
    EXPECT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, backup), 0);
    ASSERT_NE(vl::Kernel().mainPlayer, nullptr);
    EXPECT_EQ(vl::Kernel().mainPlayer->stream->dataSize, 500);
    Force(vl::PLAYER_CLOSE_SOUNDFILE, 0);
    EXPECT_TRUE(vl::FileExists(backup));
    // A short file that is no sound file stays byte for byte.
    std::string other = Here("notes.wav");
    WriteAll(other, ByteSeries(300, [](size_t i) { return static_cast<uint8_t>('a' + i % 26); }));
    Bytes before = ReadAll(other);
    EXPECT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, other), 0);
    Force(vl::PLAYER_CLOSE_SOUNDFILE, 0);
    EXPECT_EQ(ReadAll(other), before);
    backup = MakePcm("backup.wav", 5000);
    EXPECT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, backup), 0);
    ASSERT_NE(vl::Kernel().mainPlayer, nullptr);
    EXPECT_EQ(vl::Kernel().mainPlayer->stream->dataSize, 5000);
}

// A new dictation whose first take was an insert take holds only its header
// when the session ends abruptly; the take beside it is its sound: command 13
// keeps the file and merges the take into it.
TEST_F(Kernel, BackupOfABareHeaderTakesItsInsertTake) {
    std::string backup = MakePcm("bare.wav", 0);
    Bytes take(4);
    Set32(take, 0, 44);
    const Bytes sound = ByteSeries(8000, [](size_t i) { return static_cast<uint8_t>(i * 7); });
    take.insert(take.end(), sound.begin(), sound.end());
    WriteAll(Here("bare.INT"), take);
    ASSERT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, backup), 0);
    EXPECT_FALSE(vl::FileExists(Here("bare.INT")));
    ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
    const Bytes after = ReadAll(backup);
    ASSERT_GE(after.size(), 44u + sound.size());
    EXPECT_EQ(Le32(after, 40), sound.size());
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), after.begin() + 44));
}

// Command 13 merges a take that an interrupted session left in the ".INT" file.
TEST_F(Kernel, BackupMergesAnInterruptedInsert) {
    std::string backup = MakePcm("merge.wav", 20000);
    Bytes before = ReadAll(backup);
    Bytes take;
    int32_t at = 44 + 1000;
    take.resize(4);
    std::memcpy(take.data(), &at, 4);
    for (int i = 0; i < 8000; ++i) take.push_back(0xA5);
    WriteAll(Here("merge.INT"), take);
    vl::SoundFileInfo info{};
    ASSERT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, backup, &info), 0);
    EXPECT_FALSE(vl::FileExists(Here("merge.INT")));
    EXPECT_DOUBLE_EQ(info.Duration, 28000.0 / 22050);
    ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
    Bytes after = ReadAll(backup);
    ASSERT_EQ(after.size(), 44u + 28000 + 808);
    uint32_t dataSize;
    std::memcpy(&dataSize, &after[40], 4);
    EXPECT_EQ(dataSize, 28000u);
    EXPECT_TRUE(std::equal(before.begin() + 44, before.begin() + 1044, after.begin() + 44));
    for (int i = 0; i < 8000; ++i) ASSERT_EQ(after[1044 + i], 0xA5);
    EXPECT_TRUE(std::equal(before.begin() + 1044, before.end(), after.begin() + 9044));
}

// The kernel's two exports as a loading program calls them.
using TForce = int32_t(__stdcall*)(HWND, int32_t, int32_t*, vl::SoundFileInfo*);
using TReturn = int32_t(__stdcall*)(int32_t, int32_t*, double*, char**, vl::SoundFileInfo*);

// The real DLL: both exports by their plain names, stdcall.
TEST(KernelDll, ExportsByName) {
    vl::test::TLibrary dll("VLTSound.dll");
    ASSERT_NE(dll.Handle(), nullptr);
    auto force = dll.Get<TForce>("ForceAudio");
    auto ret = dll.Get<TReturn>("ReturnAudio");
    ASSERT_NE(force, nullptr);
    ASSERT_NE(ret, nullptr);
    EXPECT_EQ(GetProcAddress(dll.Handle(), "ForceAudio@16"), nullptr);

    std::string missing = Here("dll-missing.wav");
    int32_t slot = TextSlot(missing);
    vl::SoundFileInfo info;
    std::memset(&info, 0x11, sizeof info);
    EXPECT_EQ(force(nullptr, vl::PLAYER_OPEN_SOUNDFILE, &slot, &info), 2);
    double d = -1;
    EXPECT_EQ(ret(vl::AM_QUERY_LAST_ERROR, nullptr, &d, nullptr, &info), 0);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(force(nullptr, vl::PLAYER_CLOSE_SOUNDFILE, &slot, &info), 0);
    const uint8_t zeros[31] = {};
    EXPECT_EQ(std::memcmp(&info, zeros, 31), 0);
    int32_t state = -1;
    ret(vl::AM_QUERY_STATE, &state, nullptr, nullptr, &info);
    EXPECT_EQ(state, 0);
}

// Commands 23 and 24 store frequencies as bins of the read block (4096 bytes
// for a mono file): bin = round(Hz / (rate / 4096)).
TEST_F(Kernel, FilterAndEqualizerRecords) {
    std::string path = MakePcm("filter.wav", 4000);
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    int32_t filter[6] = {1, 300, 1000, 3000, 4000, 77};
    ASSERT_EQ(Force(vl::PLAYER_SET_FILTER, static_cast<int32_t>(reinterpret_cast<uintptr_t>(filter))), 0);
    const vl::TFilterRecord& f = vl::Kernel().filter;
    EXPECT_EQ(f.on, 1);
    EXPECT_EQ(f.bin1, 111);   // 111.46
    EXPECT_EQ(f.bin2, 372);   // 371.52
    EXPECT_EQ(f.bin3, 1115);
    EXPECT_EQ(f.bin4, 1486);
    EXPECT_EQ(f.field5, 77);
    int32_t eq[2 + 2 * 3] = {1, 3, 500, 10, 2000, -5, 5000, 3};
    ASSERT_EQ(Force(vl::PLAYER_SET_EQUALIZER, static_cast<int32_t>(reinterpret_cast<uintptr_t>(eq))), 0);
    const vl::TEqualizerTable& e = vl::Kernel().equalizer;
    EXPECT_EQ(e.on, 1);
    ASSERT_EQ(e.count, 3);
    EXPECT_EQ(e.pairs[0].bin, 186);
    EXPECT_EQ(e.pairs[0].gain, 10);
    EXPECT_EQ(e.pairs[1].bin, 743);
    EXPECT_EQ(e.pairs[2].bin, 1858);
    EXPECT_EQ(e.pairs[2].gain, 3);

    // Mute, silence skipping and the device numbers are stored.
    ASSERT_EQ(Force(vl::PLAYER_MUTE, 1), 0);
    EXPECT_TRUE(vl::Kernel().mainPlayer->Muted());
    ASSERT_EQ(Force(vl::PLAYER_MUTE, 2), 0);
    EXPECT_FALSE(vl::Kernel().mainPlayer->Muted());
    ASSERT_EQ(Force(vl::PLAYER_PLAY_SILENT, 1), 0);
    EXPECT_EQ(vl::Kernel().mainPlayer->playSilent, 1);
    ASSERT_EQ(Force(vl::PLAYER_DEVICE, 0), 0);
    ASSERT_EQ(Force(vl::RECORDER_DEVICE, 0), 0);
    EXPECT_EQ(vl::Kernel().outputDevice, 0);
    EXPECT_EQ(vl::Kernel().inputDevice, 0);
    vl::Kernel().outputDevice = vl::Kernel().inputDevice = -1;
}

// A merge interrupted by a crash is finished by command 13, whatever step it
// had reached: saving the tail, writing take and tail, or cleaning up.
TEST_F(Kernel, InterruptedMergeIsFinishedOnce) {
    const uint32_t data = 20000, at = 1000, takeBytes = 8000;
    Bytes take(takeBytes, 0xA5);
    for (uint32_t i = 0; i < takeBytes; ++i) take[i] = static_cast<uint8_t>(0x80 | (i % 61));
    enum Step { SavingTail, WritingTake, CleaningUp };
    for (Step step : {SavingTail, WritingTake, CleaningUp}) {
        std::string backup = MakePcm("crashmerge.wav", data);
        Bytes before = ReadAll(backup);
        Bytes expected(before.begin(), before.begin() + 44 + at);
        expected.insert(expected.end(), take.begin(), take.end());
        expected.insert(expected.end(), before.begin() + 44 + at, before.end());
        uint32_t grown = data + takeBytes, riff = grown + 36;
        std::memcpy(&expected[4], &riff, 4);
        std::memcpy(&expected[40], &grown, 4);

        Bytes intFile(4);
        uint32_t pos = 44 + at;
        std::memcpy(intFile.data(), &pos, 4);
        intFile.insert(intFile.end(), take.begin(), take.end());
        Bytes tail(before.begin() + 44 + at, before.end());
        Bytes main = before;
        if (step == SavingTail) {
            tail.resize(tail.size() / 2);  // the copy of the tail was cut short
        } else if (step == WritingTake) {
            // Part of the take is in place; the sizes are still the old ones.
            std::copy(take.begin(), take.begin() + 5000, main.begin() + 44 + at);
        } else {
            main = expected;
        }
        WriteAll(backup, main);
        WriteAll(Here("crashmerge.INT"), intFile);
        WriteAll(Here("crashmerge.TMP"), tail);

        ASSERT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, backup), 0) << step;
        ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
        Bytes after = ReadAll(backup);
        ASSERT_EQ(after.size(), expected.size() + 808) << step;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), after.begin())) << step;
        EXPECT_FALSE(vl::FileExists(Here("crashmerge.INT")));
        EXPECT_FALSE(vl::FileExists(Here("crashmerge.TMP")));
    }
}

// A larger take moves the old tail up in place, step by step from its end;
// command 13 finishes such a merge from the mark in ".TMP" whatever step a
// crash interrupted, including a step that was written but not yet noted.
TEST_F(Kernel, InterruptedInPlaceMergeIsFinishedOnce) {
    const uint32_t data = 100000, at = 1000, takeBytes = 8192;  // steps of the take's size
    Bytes take(takeBytes);
    for (uint32_t i = 0; i < takeBytes; ++i) take[i] = static_cast<uint8_t>(0x80 | (i % 61));
    const int64_t p = 44 + at, oldEnd = 44 + data;
    enum Step { MarkOnly, MidShiftUnnoted, TakeHalfWritten, Complete };
    for (Step step : {MarkOnly, MidShiftUnnoted, TakeHalfWritten, Complete}) {
        std::string backup = MakePcm("shiftmerge.wav", data);
        Bytes before = ReadAll(backup);
        Bytes expected(before.begin(), before.begin() + p);
        expected.insert(expected.end(), take.begin(), take.end());
        expected.insert(expected.end(), before.begin() + p, before.end());
        uint32_t grown = data + takeBytes, riff = grown + 36;
        std::memcpy(&expected[4], &riff, 4);
        std::memcpy(&expected[40], &grown, 4);

        Bytes main = before;
        int64_t front = oldEnd;
        if (step != MarkOnly) {
            // Grown, sizes fixed, and the tail moved from its end down to front.
            main.resize(expected.size());
            std::memcpy(&main[4], &riff, 4);
            std::memcpy(&main[40], &grown, 4);
            front = step == MidShiftUnnoted ? oldEnd - 5 * takeBytes : p;
            const int64_t moved = step == MidShiftUnnoted ? front - takeBytes : front;  // one step more than noted
            for (int64_t i = oldEnd - 1; i >= moved; --i) main[i + takeBytes] = before[i];
            if (step == TakeHalfWritten) std::copy(take.begin(), take.begin() + takeBytes / 2, main.begin() + p);
            if (step == Complete) main = expected;
        }
        Bytes mark(48, 0);
        std::memcpy(mark.data(), "VLSHIFT1", 8);
        const int64_t fields[5] = {front, p, p, takeBytes, oldEnd};
        std::memcpy(mark.data() + 8, fields, sizeof fields);
        Bytes intFile(4);
        uint32_t pos = static_cast<uint32_t>(p);
        std::memcpy(intFile.data(), &pos, 4);
        intFile.insert(intFile.end(), take.begin(), take.end());
        WriteAll(backup, main);
        WriteAll(Here("shiftmerge.INT"), intFile);
        WriteAll(Here("shiftmerge.TMP"), mark);

        ASSERT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, backup), 0) << step;
        ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
        Bytes after = ReadAll(backup);
        ASSERT_EQ(after.size(), expected.size() + 808) << step;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), after.begin())) << step;
        EXPECT_FALSE(vl::FileExists(Here("shiftmerge.INT")));
        EXPECT_FALSE(vl::FileExists(Here("shiftmerge.TMP")));
    }
}

// Through the DLL the device buffers come back by the library's own
// synchronize helper (made at load): a file plays to its end.
TEST(KernelDll, PlaysToTheEndThroughTheLibrary) {
    vl::test::TLibrary dll("VLTSound.dll");
    ASSERT_NE(dll.Handle(), nullptr);
    auto force = dll.Get<TForce>("ForceAudio");
    auto ret = dll.Get<TReturn>("ReturnAudio");
    ASSERT_TRUE(force && ret);
    std::string path = MakePcm("dllplay.wav", 22050);
    int32_t slot = TextSlot(path);
    vl::SoundFileInfo info{};
    ASSERT_EQ(force(nullptr, vl::PLAYER_OPEN_SOUNDFILE, &slot, &info), 0);
    EXPECT_DOUBLE_EQ(info.Duration, 1.0);
    int32_t none = 0;
    ASSERT_EQ(force(nullptr, vl::PLAYER_PLAY_SOUNDFILE, &none, &info), 0);
    int32_t state = -1;
    vl::test::PumpUntil([&] {
        ret(vl::AM_QUERY_STATE, &state, nullptr, nullptr, &info);
        return state == vl::rsStopped;
    });
    EXPECT_EQ(state, vl::rsStopped);
    double pos = 0;
    ret(vl::AM_QUERY_POSITION, nullptr, &pos, nullptr, &info);
    EXPECT_GE(pos, 999);
    ASSERT_EQ(force(nullptr, vl::PLAYER_CLOSE_SOUNDFILE, &none, &info), 0);
    EXPECT_EQ(vl::FileSizeOf(path), 44 + 22050 + 808);
}

// After an open that failed, every command answers without touching the
// missing stream (255 where it cannot do its work), the file stays as it was,
// and the next open of a good file plays. Through the library's exports.
TEST(KernelDll, CommandsAfterAFailedOpenAnswerAndTheNextOpenWorks) {
    vl::test::TLibrary dll("VLTSound.dll");
    auto force = dll.Get<TForce>("ForceAudio");
    auto ret = dll.Get<TReturn>("ReturnAudio");
    ASSERT_TRUE(force && ret);
    const vl::TSoundHeaderSpec pcm{1, 11025, 16, 1}, ms{2, 11025, 4, 1}, gsm{49, 11025, 0, 1};

    struct Bad { const char* what; Bytes bytes; };
    const Bad bad[] = {
        {"missing", {}},
        {"locked", vl::test::PcmWave(Bytes(4000, 1))},
        {"no sound file", Bytes(200, 'x')},
        {"too short", Bytes(20, 0)},
        {"MS ADPCM 0 samples per block", WithFormatField(ms, 18, 0, false, Bytes(2560, 0x55))},
        {"MS ADPCM no coefficients", WithFormatField(ms, 20, 0, false, Bytes(2560, 0x55))},
        {"PCM 0 channels", WithFormatField(pcm, 2, 0, false, Bytes(4000, 0x55))},
        {"PCM rate 0", WithFormatField(pcm, 4, 0, true, Bytes(4000, 0x55))},
        {"PCM rate 0x80000000", WithFormatField(pcm, 4, 0x80000000u, true, Bytes(4000, 0x55))},
        {"PCM byte rate 0", WithFormatField(pcm, 8, 0, true, Bytes(4000, 0x55))},
        {"PCM block align 0", WithFormatField(pcm, 12, 0, false, Bytes(4000, 0x55))},
        {"PCM 12 bits", WithFormatField(pcm, 14, 12, false, Bytes(4000, 0x55))},
        {"GSM 6.10 block align 0", WithFormatField(gsm, 12, 0, false, Bytes(650, 0x55))},
    };
    const std::string list = Here("failed part.wav");
    const vl::test::TExportList exportList(0, 500, list);
    int32_t filter[6] = {1, 300, 1000, 3000, 4000, 0};
    const std::string ms1000 = "1000", range = "0#500", rate = "1.5", two = "2";

    struct Then { int32_t code; int32_t slot; int32_t result; };
    const Then thens[] = {
        {vl::PLAYER_PLAY_SOUNDFILE, 0, 255},
        {vl::PLAYER_FASTFORWARD_SOUNDFILE, 10, 255},
        {vl::PLAYER_REWIND_SOUNDFILE, 10, 255},
        {vl::PLAYER_GOTOAUDIOPOS, TextSlot(ms1000), 255},
        {vl::PLAYER_SET_PLAYBACK_RATE, TextSlot(rate), 255},
        {vl::PLAYER_QUICK_BACK, TextSlot(ms1000), 255},
        {vl::PLAYER_SOUNDPART_COPY, TextSlot(range), 255},
        {vl::PLAYER_SOUNDPART_CUT, TextSlot(range), 255},
        {vl::PLAYER_SOUNDPART_PASTE, TextSlot(ms1000), 255},
        {vl::PLAYER_SOUNDPART_DELETE, TextSlot(range), 255},
        {vl::PLAYER_SOUNDPARTS_EXPORT, exportList.Slot(), 10},
        {vl::PLAYER_PLAY_VERFUEGUNG, 0, 11},
        {vl::RECORDER_RECORD_VERFUEGUNG, 0, 255},
        {vl::RECORDER_RECORD_SOUNDFILE, 1, 5},
        {vl::PLAYER_PAUSE_SOUNDFILE, 0, 0},
        {vl::PLAYER_STOP_SOUNDFILE, 0, 0},
        {vl::PLAYER_MUTE, 1, 0},
        {vl::PLAYER_SET_VOLUME, TextSlot(two), 0},
        {vl::PLAYER_PLAY_SILENT, 1, 0},
        {vl::PLAYER_SET_FILTER, static_cast<int32_t>(reinterpret_cast<uintptr_t>(filter)), 0},
        {vl::RECORDER_BEEP, 0, 0},
    };
    const std::string good = MakePcm("after failed.wav", 22050);
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        const std::string path = Here("failed open.wav");
        DeleteFileA(path.c_str());
        if (!b.bytes.empty()) WriteAll(path, b.bytes);
        HANDLE lock = INVALID_HANDLE_VALUE;
        if (std::string(b.what) == "locked")
            lock = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        vl::SoundFileInfo info{};
        int32_t slot = TextSlot(path);
        ASSERT_EQ(force(nullptr, vl::PLAYER_OPEN_SOUNDFILE, &slot, &info), vl::AM_ERR_OPEN_FAILED);
        for (const Then& t : thens) {
            int32_t p = t.slot;
            EXPECT_EQ(force(nullptr, t.code, &p, &info), t.result) << "command " << t.code;
        }
        double pos = -1;
        int32_t state = -1;
        ret(vl::AM_QUERY_POSITION, nullptr, &pos, nullptr, &info);
        ret(vl::AM_QUERY_STATE, &state, nullptr, nullptr, &info);
        int32_t none = 0;
        EXPECT_EQ(force(nullptr, vl::PLAYER_CLOSE_SOUNDFILE, &none, &info), 0);
        if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
        EXPECT_EQ(ReadAll(path), b.bytes);  // not a byte changed, no marker block added
        EXPECT_FALSE(vl::FileExists(list));

        // The kernel goes on: a good file opens and plays to its end.
        slot = TextSlot(good);
        ASSERT_EQ(force(nullptr, vl::PLAYER_OPEN_SOUNDFILE, &slot, &info), 0);
        EXPECT_DOUBLE_EQ(info.Duration, 1.0);
        ASSERT_EQ(force(nullptr, vl::PLAYER_PLAY_SOUNDFILE, &none, &info), 0);
        vl::test::PumpUntil([&] {
            ret(vl::AM_QUERY_STATE, &state, nullptr, nullptr, &info);
            return state == vl::rsStopped;
        });
        EXPECT_EQ(state, vl::rsStopped);
        EXPECT_EQ(force(nullptr, vl::PLAYER_CLOSE_SOUNDFILE, &none, &info), 0);
    }
}

// A data chunk that says 0 bytes (left so by writers that stream) holds the
// sound up to the instruction part or marker block, or to the end: opening
// and closing keeps every byte of it.
TEST(KernelDll, ADataSizeOfZeroKeepsTheSoundAfterIt) {
    vl::test::TLibrary dll("VLTSound.dll");
    auto force = dll.Get<TForce>("ForceAudio");
    ASSERT_TRUE(force);
    Bytes sound = vl::test::Samples16(2000, [](size_t i) { return static_cast<int16_t>(i * 7 + 3); });
    Bytes streamed = vl::MakeSoundHeader(1, 11025);  // data size 0, RIFF size 36
    streamed.insert(streamed.end(), sound.begin(), sound.end());
    // The same with an instruction part and a marker block after the sound.
    Bytes part = vl::test::PcmWave(Bytes(3000, 0x21));
    Bytes markers(808, 0);
    std::memcpy(markers.data(), "MARKER  ", 8);
    markers[8] = 0x42;
    Bytes dictation = streamed;
    dictation.insert(dictation.end(), part.begin(), part.end());
    dictation.insert(dictation.end(), markers.begin(), markers.end());
    Bytes zeroMarkers(808, 0);
    std::memcpy(zeroMarkers.data(), "MARKER  ", 8);

    struct Case { const char* what; Bytes file; Bytes afterClose; };
    Bytes plainAfter = streamed;
    plainAfter.insert(plainAfter.end(), zeroMarkers.begin(), zeroMarkers.end());
    const Case cases[] = {
        {"sound to the end", streamed, plainAfter},
        {"sound, instruction part, markers", dictation, dictation},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Here("streamed.wav");
        WriteAll(path, c.file);
        vl::SoundFileInfo info{};
        int32_t slot = TextSlot(path);
        ASSERT_EQ(force(nullptr, vl::PLAYER_OPEN_SOUNDFILE, &slot, &info), 0);
        EXPECT_DOUBLE_EQ(info.Duration, 4000 / 22050.0);
        EXPECT_EQ(info.FileSize, 44 + 4000);
        int32_t none = 0;
        ASSERT_EQ(force(nullptr, vl::PLAYER_CLOSE_SOUNDFILE, &none, &info), 0);
        EXPECT_EQ(ReadAll(path), c.afterClose);
    }
}

}  // namespace
