// The recorder program on the clocked bench with its dictation folder on a
// small disk of its own (a tmpfs the test mounts): a folder that is full or
// cannot be written is named by the record key, which makes nothing; a disk
// that fills during a take, and a microphone that goes away, stop the take
// with one message, and the sound recorded up to then stays a whole
// dictation. After each, a quit ends the program (-q, the close box or the
// tray's End).
#include "recorder/modKernel.h"
#include "recorder/modMicWatch.h"
#include "recorder/testing/ProgramFixture.h"
#include "recorder/testing/WindowText.h"
#include "recorder/vleCaptions.h"
#include "recorder/vleDictation.h"
#include "recorder/vleKeypad.h"
#include "recorder/vleTransport.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"
#include "soundkernel/libshared/testing/SoundBench.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vlpc;
using namespace vltest;
using vl::test::Signal;
using vl::test::SignalSource;
using vl::test::SoundProfile;
using vl::test::FillDisk;
using vl::test::TestDisk;
using vl::test::UnixPathOf;

constexpr double kTone = 700, kToneA = 500, kToneB = 1800;

// The names of the files directly in folder.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    while (FindNextFileA(h, &fd));
    FindClose(h);
    return names;
}

// The first few of names, for messages.
std::string Joined(const std::vector<std::string>& names) {
    std::string s;
    for (size_t i = 0; i < names.size() && i < 5; ++i) s += (s.empty() ? "" : ", ") + names[i];
    if (names.size() > 5) s += " and " + std::to_string(names.size() - 5) + " more";
    return s.empty() ? "(none)" : s;
}

// What sox makes of a dictation: its warnings and the sound as 16-bit
// samples at the bench's rate.
struct SoxReading {
    bool ran = false;
    int status = -1;
    std::string messages;
    std::vector<int16_t> samples;
};

SoxReading ReadWithSox(const std::string& work, const std::string& wav) {
    SoxReading r;
    const std::string raw = work + "\\sox-reading.raw", log = work + "\\sox-reading.txt";
    DeleteFileA(raw.c_str());
    r.ran = vl::test::RunHostShell("sox -V2 '" + UnixPathOf(wav) + "' -t raw -e signed-integer -b 16 -c 1 -r " +
                                       std::to_string(vl::test::kBenchRate) + " '" + UnixPathOf(raw) + "'; echo \"status $?\"",
                                   log);
    r.messages = vl::test::ReadText(log);
    const size_t at = r.messages.rfind("status ");
    if (at != std::string::npos) {
        r.status = std::atoi(r.messages.c_str() + at + 7);
        r.messages.erase(at);
    }
    std::ifstream in(raw, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    r.samples.resize(bytes.size() / 2);
    if (!r.samples.empty()) std::memcpy(r.samples.data(), bytes.data(), r.samples.size() * 2);
    DeleteFileA(raw.c_str());
    return r;
}

// The length the sound kernel gives the dictation when it opens it again
// (seconds; -1 when it cannot open it).
double KernelLength(const std::string& wav) {
    SetSoundKernelPath("");  // VLTSound.dll beside the program
    if (!BindSoundKernel()) return -1;
    SoundFileInfo info{};
    std::string path = wav;
    double seconds = ForceAudioText(nullptr, kc::OpenSoundfile, path, &info) == 0 ? info.Duration : -1;
    ForceAudioText(nullptr, kc::CloseSoundfile, path, &info);
    UnloadSoundKernel();
    return seconds;
}

class TakeFaultProgram : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(vl::test::ClockedBenchPresent()) << "the default wave devices are not the clocked bench's";
        Write("VOS", "0");  // every take records what the microphone hears
        source = std::make_unique<SignalSource>(Signal::Tone(kTone));
        ASSERT_TRUE(source->Ok());
    }
    void TearDown() override {
        QuitIfRunning(recorder);
        if (recorder.hProcess && WaitForSingleObject(recorder.hProcess, 0) != WAIT_OBJECT_0)
            TerminateProcess(recorder.hProcess, 1);
        disk.reset();  // unmounted, also when the test failed
        if (dict != diskFolder) RemoveDirectoryA(dict.c_str());
        RemoveDirectoryA(diskFolder.c_str());
        for (const char* log : {".mount.txt", ".umount.txt", ".umount.txt.done", ".mount.txt.done"})
            DeleteFileA((diskFolder + log).c_str());
        source.reset();
        ProgramTest::TearDown();
    }
    // The dictation folder on a small disk of its own; the filler file
    // beside it, outside the dictation folder.
    void UseSmallDisk(unsigned kilobytes, TestDisk::TAccess access = TestDisk::kWritable) {
        diskFolder = folder + "\\small";
        disk = std::make_unique<TestDisk>(diskFolder, static_cast<int>(kilobytes), access);
        ASSERT_TRUE(disk->Mounted()) << disk->Error();
        // A read-only disk is the dictation folder itself: nothing can be made on it.
        dict = access == TestDisk::kReadOnly ? diskFolder : diskFolder + "\\dict";
        ASSERT_TRUE(access == TestDisk::kReadOnly || CreateDirectoryA(dict.c_str(), nullptr)) << dict;
        Write("NetworkDrive", dict);
    }
    void StartRecorder() {
        recorder = Start("");
        ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(recorder.dwProcessId)) != nullptr; }, 60000))
            << "the recorder's window did not appear";
        ASSERT_TRUE(WaitFor([&] { return Enabled(pad::Record); }, 30000));
    }
    HWND Control(int id) { return GetDlgItem(main, id); }
    bool Enabled(int index) { return IsWindowEnabled(Control(ctl::btnAud0 + index)) != FALSE; }
    // The length the display shows, in whole seconds (-1 when none).
    int ShownLength() {
        const std::string t = Text(Control(ctl::lblLen));
        const size_t colon = t.rfind(':');
        int m = 0, s = 0;
        if (colon == std::string::npos || colon < 2 || std::sscanf(t.c_str() + colon - 2, "%d:%d", &m, &s) != 2) return -1;
        return m * 60 + s;
    }
    // The position the display shows, in whole seconds (-1 when none).
    int Shown() {
        int m = 0, sec = 0;
        return std::sscanf(Text(Control(ctl::lblPos1)).c_str(), "%d:%d", &m, &sec) == 2 ? m * 60 + sec : -1;
    }
    void Digit(char key) { Key(main, WM_CHAR, static_cast<WPARAM>(key), 1); }
    void Menu(vlpc::Menu m) { PostMessageA(main, WM_COMMAND, ctl::menuBase + static_cast<int>(m), 0); }
    // Quits as a user would; true when the program ended within seconds.
    enum class QuitBy { CommandLine, CloseBox, TrayEnd };
    bool QuitsWithinSeconds(QuitBy how) {
        switch (how) {
            case QuitBy::CommandLine: {
                PROCESS_INFORMATION quit = Start("-q");
                WaitForExit(quit.hProcess, 10000);
                break;
            }
            case QuitBy::CloseBox: PostMessageA(main, WM_SYSCOMMAND, SC_CLOSE, 0); break;
            case QuitBy::TrayEnd: Menu(vlpc::Menu::mnuQuit); break;
        }
        return WaitForExit(recorder.hProcess, 10000);
    }
    // Waits a while for anything more: a second box, a growing file.
    void Linger(DWORD ms) { WaitFor([] { return false; }, ms); }

    // A take the kernel stopped: the keypad shows the pause (record and
    // play to press, stop not).
    void ExpectPausedKeypad() {
        EXPECT_TRUE(Enabled(pad::Record));
        EXPECT_TRUE(Enabled(pad::Play));
        EXPECT_FALSE(Enabled(pad::Stop));
    }
    // The dictation once the recorder has ended: sox reads it without a
    // warning, and the kernel opens it again with the length sox hears and
    // the display showed.
    struct WholeFile {
        std::vector<int16_t> samples;
        double soxSeconds = 0, kernelSeconds = 0;
    };
    void ExpectWholeFile(const std::string& wav, int shown, WholeFile& file) {
        SoxReading sox = ReadWithSox(folder, wav);
        ASSERT_TRUE(sox.ran) << sox.messages;
        EXPECT_EQ(sox.status, 0) << sox.messages;
        EXPECT_EQ(sox.messages, "") << "sox warned";
        file.soxSeconds = double(sox.samples.size()) / vl::test::kBenchRate;
        file.kernelSeconds = KernelLength(wav);
        EXPECT_NEAR(file.kernelSeconds, file.soxSeconds, 0.05);
        EXPECT_EQ(shown, static_cast<int>(file.kernelSeconds)) << "shown after the stop";
        file.samples = std::move(sox.samples);
    }

    // The record key in a folder that cannot take the sound: one box naming
    // the folder and the reason, no file, no take, the keypad as before.
    void ExpectRecordKeyRefused(int32_t result, QuitBy quit) {
        const std::string name = Text(Control(ctl::txtPOName));
        vl::test::TMessageBoxCatcher boxes({}, recorder.dwProcessId);
        Space(main);
        ASSERT_TRUE(WaitFor([&] { return boxes.Caught(); }, 20000)) << "the record key said nothing";
        Linger(2000);
        ASSERT_EQ(boxes.Texts().size(), 1u) << Joined(boxes.Texts());
        EXPECT_EQ(boxes.Titles()[0], kProgramTitle);
        EXPECT_EQ(boxes.Text(), RecordRefusedText(result, dict, false));
        EXPECT_TRUE(FilesIn(dict).empty()) << Joined(FilesIn(dict));
        // No take: the record key is there to press, stop is not; nothing
        // is shown as recorded, and no name moved on.
        EXPECT_TRUE(Enabled(pad::Record));
        EXPECT_FALSE(Enabled(pad::Stop));
        EXPECT_TRUE(TrimBlanks(Text(Control(ctl::lblPos1))).empty()) << Text(Control(ctl::lblPos1));
        EXPECT_EQ(Text(Control(ctl::txtPOName)), "E2E001") << "before the key: " << name;
        EXPECT_TRUE(QuitsWithinSeconds(quit)) << "the recorder did not end after the quit";
        EXPECT_TRUE(FilesIn(dict).empty()) << Joined(FilesIn(dict));
    }

    // A take on the small disk that the kernel stops by itself: one box of
    // the fault, the keypad paused, the dictation's real length shown; after
    // the quit the dictation is a whole file of the tone recorded.
    void ExpectTakeStopped(TakeFault fault, const std::function<void()>& cause, QuitBy quit) {
        const std::string wav = dict + "\\E2E001.wav";
        vl::test::TMessageBoxCatcher boxes({}, recorder.dwProcessId);
        Space(main);
        ASSERT_TRUE(WaitFor([&] { return FileSize(wav) > 0; }, 20000)) << wav;
        if (cause) cause();
        ASSERT_TRUE(WaitFor([&] { return boxes.Caught(); }, 30000))
            << "nothing said; the display shows " << Text(Control(ctl::lblLen));
        const long long size = FileSize(wav);
        Linger(2000);
        ASSERT_EQ(boxes.Texts().size(), 1u) << Joined(boxes.Texts());
        EXPECT_EQ(boxes.Titles()[0], Text(main));
        EXPECT_EQ(LowerCase(boxes.Text()), LowerCase(TakeStoppedText(fault, wav, false, false)));
        EXPECT_EQ(FileSize(wav), size) << "the stopped take went on";
        ExpectPausedKeypad();
        const int shown = ShownLength();
        EXPECT_EQ(FilesIn(dict), std::vector<std::string>{"E2E001.wav"}) << Joined(FilesIn(dict));

        ASSERT_TRUE(QuitsWithinSeconds(quit)) << "the recorder did not end after the quit";
        EXPECT_EQ(FilesIn(dict), std::vector<std::string>{"E2E001.wav"}) << Joined(FilesIn(dict));
        WholeFile file;
        ASSERT_NO_FATAL_FAILURE(ExpectWholeFile(wav, shown, file));
        EXPECT_GT(file.soxSeconds, 1.0);
        // The tone from the take's start to the fault, without a gap.
        SoundProfile heard(file.samples, {kTone});
        EXPECT_GT(heard.ToneSeconds(0), file.soxSeconds - 0.5) << heard.Describe();
    }

    std::unique_ptr<SignalSource> source;
    std::unique_ptr<TestDisk> disk;
    std::string diskFolder;
    PROCESS_INFORMATION recorder{};
    HWND main = nullptr;
};

TEST_F(TakeFaultProgram, RecordKeyOnAFullDiskSaysSoAndMakesNothing) {
    UseSmallDisk(64);
    ASSERT_TRUE(FillDisk(diskFolder + "\\filler.bin", 0)) << "the disk could not be filled";
    StartRecorder();
    ExpectRecordKeyRefused(kc::DiskFull, QuitBy::CommandLine);
}

TEST_F(TakeFaultProgram, RecordKeyInAReadOnlyFolderSaysSoAndMakesNothing) {
    UseSmallDisk(256, TestDisk::kReadOnly);
    StartRecorder();
    ExpectRecordKeyRefused(kc::WriteFailed, QuitBy::TrayEnd);
}

// Room for about three seconds of GSM 6.10.
TEST_F(TakeFaultProgram, ADiskThatFillsDuringATakeStopsItWithOneMessage) {
    UseSmallDisk(64);
    ASSERT_TRUE(FillDisk(diskFolder + "\\filler.bin", 8192)) << "the disk could not be filled";
    StartRecorder();
    ExpectTakeStopped(TakeFault::DiskFull, nullptr, QuitBy::CloseBox);
}

// The microphone goes away two seconds into a take (the program's recording
// stream is moved onto a source of its own, which then delivers nothing):
// one message, and the tone heard until then is a whole dictation. The bench
// is left as it was.
TEST_F(TakeFaultProgram, AMicrophoneThatGoesAwayStopsTheTakeWithOneMessage) {
    {
        vl::test::SideSource mic(folder + "\\pactl.txt");
        ASSERT_TRUE(mic.Ok()) << mic.Error();
        StartRecorder();
        ExpectTakeStopped(TakeFault::InputFailed, [&] {
            // The file is made before the sound server shows the program's
            // recording stream: the stream is waited for.
            ASSERT_TRUE(WaitFor([&] { return mic.TakeStreamOf("VLPC.exe"); }, 10000)) << mic.Error();
            const long long at = FileSize(dict + "\\E2E001.wav");
            // GSM 6.10: about 2240 bytes a second.
            ASSERT_TRUE(WaitFor([&] { return FileSize(dict + "\\E2E001.wav") >= at + 2 * 2240; }, 10000))
                << "the moved stream records nothing";
            ASSERT_TRUE(mic.TakeAway()) << mic.Error();
        }, QuitBy::TrayEnd);
    }
    std::string why;
    EXPECT_TRUE(vl::test::SideSource::BenchAsItWas(folder + "\\pactl.txt", why)) << why;
}

// A take inserted into a dictation on a disk that fills meanwhile: one
// message, and the dictation keeps its old sound whole, shows its real
// length, and leaves no work files beside it.
TEST_F(TakeFaultProgram, ADiskThatFillsDuringAnInsertTakeKeepsTheDictationWhole) {
    UseSmallDisk(180);
    const std::string wav = dict + "\\Six.wav";
    const size_t n = 6 * size_t(vl::test::kBenchRate), half = n / 2;
    vl::test::WriteAll(wav, vl::test::PcmWave(vl::test::Samples16(n, [&](size_t i) {
                           return vl::test::SignalSample(Signal::Tone(i < half ? kToneA : kToneB), i);
                       })));
    source->Play(Signal::Silence());
    recorder = Start("\"" + wav + "\"");
    ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(recorder.dwProcessId)) != nullptr; }, 60000))
        << "the recorder's window did not appear";
    // It replays the end and stands there; then one second from the start.
    ASSERT_TRUE(WaitFor([&] { return Shown() == 6 && Enabled(pad::Rewind) && Enabled(pad::Play); }, 30000))
        << "shown " << Text(Control(ctl::lblPos1));
    PostMessageA(Control(ctl::btnAud0 + pad::ToBeginning), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return Shown() == 0; }, 10000)) << Text(Control(ctl::lblPos1));
    Digit('3');
    ASSERT_TRUE(WaitFor([&] { return Shown() >= 1; }, 10000)) << Text(Control(ctl::lblPos1));
    Digit('2');
    ASSERT_TRUE(WaitFor([&] { return Enabled(pad::Record) && Enabled(pad::Play); }, 10000));

    vl::test::TMessageBoxCatcher boxes({}, recorder.dwProcessId);
    source->Play(Signal::Tone(kTone));
    Menu(vlpc::Menu::mnuInsert);
    ASSERT_TRUE(WaitFor([&] { return boxes.Caught(); }, 30000))
        << "nothing said; the display shows " << Text(Control(ctl::lblLen));
    Linger(2000);
    ASSERT_EQ(boxes.Texts().size(), 1u) << Joined(boxes.Texts());
    // The take could not be merged whole: it was dropped.
    EXPECT_EQ(LowerCase(boxes.Text()), LowerCase(TakeStoppedText(TakeFault::DiskFull, wav, true, false)));
    ExpectPausedKeypad();
    const int shown = ShownLength();
    source->Play(Signal::Silence());

    ASSERT_TRUE(QuitsWithinSeconds(QuitBy::CommandLine)) << "the recorder did not end after -q";
    EXPECT_EQ(FilesIn(dict), std::vector<std::string>{"Six.wav"}) << Joined(FilesIn(dict));
    WholeFile file;
    ASSERT_NO_FATAL_FAILURE(ExpectWholeFile(wav, shown, file));
    EXPECT_NEAR(file.kernelSeconds, 6.0, 0.01);
    // The old sound whole: both halves, in their order.
    SoundProfile heard(file.samples, {kToneA, kToneB});
    EXPECT_GE(heard.ToneSeconds(0), 2.9) << heard.Describe();
    EXPECT_GE(heard.ToneSeconds(1), 2.9) << heard.Describe();
    EXPECT_LT(heard.FirstHeard(0), heard.FirstHeard(1)) << heard.Describe();
}

}  // namespace
