// The recorder program on the clocked bench, with voice activation on as it
// ships: the microphone watchdog pauses a take that hears only silence, and
// leaves a take alone that hears someone speak. The transport keys on a
// dictation opened from the command line: winding back from the end, going
// on after an insert take, and the space key. Verbs and quits that arrive
// while a kernel command waits (the record key's beep, an insert's merge).
#include "recorder/modMicWatch.h"
#include "recorder/testing/ProgramFixture.h"
#include "recorder/testing/WindowText.h"
#include "recorder/vleCaptions.h"
#include "recorder/vleKeypad.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"
#include "soundkernel/libshared/testing/SoundBench.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vlpc;
using namespace vltest;
using vl::test::Signal;
using vl::test::SignalSource;

class ClockedProgram : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(vl::test::ClockedBenchPresent()) << "the default wave devices are not the clocked bench's";
        Write("VOS", "1");
        Write("VOSSTEP", "2");
        source = std::make_unique<SignalSource>();
        ASSERT_TRUE(source->Ok());
    }
    void TearDown() override {
        QuitIfRunning(recorder);
        source.reset();
        ProgramTest::TearDown();
    }
    // Starts the recorder, waits until a new dictation is ready and starts a
    // take with the space key while the microphone hears signal.
    void RecordHearing(Signal signal) {
        wav = dict + "\\E2E001.wav";
        source->Play(signal);
        recorder = Start("");
        ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(recorder.dwProcessId)) != nullptr; }, 60000))
            << "the recorder's window did not appear";
        HWND recordKey = GetDlgItem(main, ctl::btnAud0);
        ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(recordKey) != FALSE; }, 30000));
        Space(main);
        ASSERT_TRUE(WaitFor([&] { return FileSize(wav) > 0; }, 20000)) << wav;
        started = GetTickCount();
    }

    std::unique_ptr<SignalSource> source;
    PROCESS_INFORMATION recorder{};
    HWND main = nullptr;
    DWORD started = 0;
    std::string wav;
};

TEST_F(ClockedProgram, WatchdogPausesATakeThatHearsOnlySilence) {
    RecordHearing(Signal::Silence());
    vl::test::TMessageBoxCatcher warning({}, recorder.dwProcessId);
    ASSERT_TRUE(WaitFor([&] { return warning.Caught(); }, 20000)) << "no warning after 20 s of silence";
    const DWORD after = GetTickCount() - started;
    // The sixth silent second of the blink timer's count.
    EXPECT_GE(after, 5000u);
    EXPECT_EQ(warning.Text(), MicProblemText(false));
    // The take was paused: nothing was recorded, and nothing is after the warning.
    EXPECT_TRUE(TrimBlanks(Text(GetDlgItem(main, ctl::lblPos1))).empty());
    long long size = FileSize(wav);
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(FileSize(wav), size) << "the paused take kept recording";
    EXPECT_EQ(warning.Texts().size(), 1u);
}

TEST_F(ClockedProgram, WatchdogLeavesATakeThatHearsSpeech) {
    RecordHearing(Signal::Speech());
    const long long header = FileSize(wav);
    vl::test::TMessageBoxCatcher warning({}, recorder.dwProcessId);
    // Well past the sixth second.
    WaitFor([&] { return warning.Caught(); }, 9000);
    EXPECT_FALSE(warning.Caught()) << "warned while someone spoke: " << warning.Text();
    EXPECT_FALSE(TrimBlanks(Text(GetDlgItem(main, ctl::lblPos1))).empty());
    // GSM 6.10 at 11025 Hz: about 2240 bytes a second; most of nine seconds arrived.
    EXPECT_GT(FileSize(wav) - header, 2240 * 6) << "the speech was not recorded";
}


// The recorder started with a PCM dictation on its command line: it opens
// it, replays its last 2.5 s and stands at the end.
class ClockedTransport : public ClockedProgram {
protected:
    static constexpr double kToneA = 700, kToneB = 1800;

    void SetUp() override {
        ClockedProgram::SetUp();
        Write("VOS", "0");  // every take records what the microphone hears
    }

    // A dictation of the given seconds: the first half one tone, the second
    // another.
    std::string WriteDictation(const char* name, int seconds) {
        const std::string path = dict + "\\" + name + ".wav";
        const size_t n = size_t(seconds) * vl::test::kBenchRate, half = n / 2;
        vl::test::WriteAll(path, vl::test::PcmWave(vl::test::Samples16(n, [&](size_t i) {
                               return vl::test::SignalSample(Signal::Tone(i < half ? kToneA : kToneB), i);
                           })));
        return path;
    }
    void OpenAtTheEnd(const char* name, int seconds) {
        wav = WriteDictation(name, seconds);
        StartAtTheEnd(seconds);
    }
    // The recorder started with wav, a dictation of the given seconds.
    void StartAtTheEnd(int seconds) {
        lengthBefore = FileSize(wav);
        recorder = Start("\"" + wav + "\"");
        ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(recorder.dwProcessId)) != nullptr; }, 60000))
            << "the recorder's window did not appear";
        // The replay of the end has run out: the keypad shows the end.
        ASSERT_TRUE(WaitFor([&] { return Shown() == seconds && Enabled(pad::Rewind) && Enabled(pad::Play); }, 30000))
            << "shown " << Text(Control(ctl::lblPos1));
    }
    HWND Control(int id) { return GetDlgItem(main, id); }
    bool Enabled(int index) { return IsWindowEnabled(Control(ctl::btnAud0 + index)) != FALSE; }
    // The position the display shows, in whole seconds (-1 when none).
    int Shown() {
        int m = 0, sec = 0;
        return std::sscanf(Text(Control(ctl::lblPos1)).c_str(), "%d:%d", &m, &sec) == 2 ? m * 60 + sec : -1;
    }
    void Digit(char key) { Key(main, WM_CHAR, static_cast<WPARAM>(key), 1); }
    void LeftArrow() {
        Key(main, WM_KEYDOWN, VK_LEFT, 1);
        Key(main, WM_KEYUP, VK_LEFT, 0xC0000001);
    }
    void Menu(vlpc::Menu m) { PostMessageA(main, WM_COMMAND, ctl::menuBase + static_cast<int>(m), 0); }
    // From the beginning, plays until the display shows at least the given
    // second, and pauses there.
    void PauseAfterPlayingFromTheStart(int seconds) {
        PostMessageA(Control(ctl::btnAud0 + pad::ToBeginning), BM_CLICK, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return Shown() == 0; }, 10000)) << Text(Control(ctl::lblPos1));
        Digit('3');
        ASSERT_TRUE(WaitFor([&] { return Shown() >= seconds; }, 10000)) << Text(Control(ctl::lblPos1));
        Digit('2');
        ASSERT_TRUE(WaitFor([&] { return Enabled(pad::Record) && Enabled(pad::Play); }, 10000));
    }
    // An insert take from the menu while the microphone hears speech,
    // running for two and a half seconds.
    void InsertSpeech() {
        source->Play(Signal::Speech());
        Menu(vlpc::Menu::mnuInsert);
        ASSERT_TRUE(WaitFor([&] { return Enabled(pad::Stop) && !Enabled(pad::Play); }, 10000)) << "no insert take";
        WaitFor([] { return false; }, 2500);
    }
    bool Recording() { return DisplayColour(main) == RGB(240, 0, 0); }
    // Space records (the display turns red and the dictation grows), and
    // space again pauses (the keypad offers record and play again).
    void SpaceRecordsAndPauses(const char* after) {
        SCOPED_TRACE(after);
        source->Play(Signal::Speech());
        const int from = Shown();
        Space(main);
        ASSERT_TRUE(WaitFor([&] { return Recording(); }, 10000)) << "space did not record " << after;
        EXPECT_TRUE(WaitFor([&] { return Shown() >= from + 2; }, 10000))
            << "the take did not run: " << Text(Control(ctl::lblPos1));
        Space(main);
        EXPECT_TRUE(WaitFor([&] { return !Recording() && Enabled(pad::Record) && Enabled(pad::Play); }, 10000))
            << "space did not pause " << after;
        source->Play(Signal::Silence());
    }

    long long lengthBefore = 0;
};

TEST_F(ClockedTransport, RewindFromTheEndWindsBackAudiblyAndStopsAtTheStart) {
    OpenAtTheEnd("Six", 6);
    vl::test::Capture capture;
    ASSERT_TRUE(capture.Ok());
    WaitFor([] { return false; }, 300);
    const double key = vl::test::BenchClockSeconds();
    LeftArrow();
    // Within 2 s the position shown is well back from the end.
    int shown = Shown();
    WaitFor([&] { return (shown = Shown()) >= 0 && shown <= 4; }, 2000);
    EXPECT_LE(shown, 4) << "the position stayed at " << Text(Control(ctl::lblPos1));
    // It stops at the start by itself: the keypad shows the beginning and
    // nothing plays there.
    ASSERT_TRUE(WaitFor([&] { return Shown() == 0 && Enabled(pad::Record) && Enabled(pad::FastForward); }, 15000))
        << "shown " << Text(Control(ctl::lblPos1)) << ", record key " << Enabled(pad::Record);
    const double stopped = vl::test::BenchClockSeconds();
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(Shown(), 0) << "it went on playing from the start";
    EXPECT_FALSE(Enabled(pad::Rewind));
    const std::vector<int16_t>& all = capture.Stop();
    // The dictation's sound was heard while it wound back: both tones.
    const size_t from = capture.IndexAt(key), to = capture.IndexAt(stopped);
    ASSERT_LT(from, to);
    const vl::test::SoundProfile winding(std::vector<int16_t>(all.begin() + from, all.begin() + to), {kToneA, kToneB});
    EXPECT_GE(winding.SoundSeconds(), 1.0) << winding.Describe();
    EXPECT_GE(winding.ToneSeconds(1), 0.2) << winding.Describe();
    EXPECT_GE(winding.ToneSeconds(0), 0.2) << winding.Describe();
    // Nothing was heard after the stop at the start.
    const vl::test::SoundProfile after(std::vector<int16_t>(all.begin() + capture.IndexAt(stopped + 0.6), all.end()),
                                       {kToneA});
    EXPECT_LE(after.SoundSeconds(), 0.1) << after.Describe();
    // Space records from there.
    SpaceRecordsAndPauses("after winding");
}

// The insert take ends by key 2 or by the menu entry; either way the keypad
// then offers record and play at the take's end, and both work.
struct InsertEnd {
    const char* name;
    bool byMenu;
};

class ClockedInsert : public ClockedTransport, public ::testing::WithParamInterface<InsertEnd> {};

TEST_P(ClockedInsert, KeypadGoesOnAfterTheTake) {
    OpenAtTheEnd("Eight", 8);
    ASSERT_NO_FATAL_FAILURE(PauseAfterPlayingFromTheStart(3));
    const int at = Shown();

    ASSERT_NO_FATAL_FAILURE(InsertSpeech());
    if (GetParam().byMenu)
        Menu(vlpc::Menu::mnuInsert);
    else
        Digit('2');
    // The take is in the dictation, and the keypad shows the pause.
    EXPECT_TRUE(WaitFor([&] { return Enabled(pad::Record) && Enabled(pad::Play); }, 10000))
        << "record " << Enabled(pad::Record) << ", play " << Enabled(pad::Play) << ", stop " << Enabled(pad::Stop);
    EXPECT_TRUE(WaitFor([&] { return FileSize(wav) >= lengthBefore + 2 * 2 * vl::test::kBenchRate; }, 10000))
        << FileSize(wav) - lengthBefore << " bytes inserted";
    EXPECT_GE(Shown(), at + 2);
    source->Play(Signal::Silence());
    // Play goes on from there, and space records again.
    const int from = Shown();
    Digit('3');
    EXPECT_TRUE(WaitFor([&] { return Shown() >= from + 2; }, 10000)) << "did not play: " << Text(Control(ctl::lblPos1));
    Digit('2');
    ASSERT_TRUE(WaitFor([&] { return Enabled(pad::Record) && Enabled(pad::Play); }, 10000));
    SpaceRecordsAndPauses("after an insert take");
}

INSTANTIATE_TEST_SUITE_P(Ends, ClockedInsert,
                         ::testing::Values(InsertEnd{"Key2", false}, InsertEnd{"Menu", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockedTransport, SpaceRecordsAfterPlayAndAfterATake) {
    OpenAtTheEnd("Four", 4);
    // Play the end again; the focus follows the play key.
    Digit('3');
    ASSERT_TRUE(WaitFor([&] { return Enabled(pad::Stop); }, 10000));
    ASSERT_TRUE(WaitFor([&] { return Shown() == 4 && Enabled(pad::Play) && Enabled(pad::Record); }, 15000));
    SpaceRecordsAndPauses("after play");
    SpaceRecordsAndPauses("after a take");
}

// The record key, then the close request "-q" sends, while the key's beep
// plays: both are in the recorder's queue before it takes the first, so the
// close arrives while the key's kernel command waits, as a "-q" given during
// the beep does. The recorder ends, the take is never started, and the
// dictation is as it was: nothing the microphone hears after the quit is in it.
TEST_F(ClockedTransport, AQuitDuringTheRecordBeepEndsTheRecorderAndKeepsTheDictationWhole) {
    OpenAtTheEnd("Five", 5);
    const std::vector<int16_t> before = vl::test::PcmSamples(wav);
    ASSERT_FALSE(before.empty());
    source->Play(Signal::Speech());
    vltest::KeysTogether(main, [&] {
        Space(main);
        PostMessageA(main, WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(WaitForExit(recorder.hProcess, 10000)) << "the recorder did not end";
    EXPECT_EQ(MainWindowOf(recorder.dwProcessId), nullptr);
    if (!WaitForExit(recorder.hProcess, 0)) TerminateProcess(recorder.hProcess, 1);  // the file is read below
    WaitForExit(recorder.hProcess, 10000);
    const std::vector<int16_t> after = vl::test::PcmSamples(wav);
    EXPECT_EQ(after.size(), before.size()) << "the dictation changed";
    EXPECT_TRUE(after == before) << "the dictation's sound changed";
}

// A menu entry that pauses (Lock), chosen while the record key's beep plays:
// carried out after the key, so the take that began is paused at once.
TEST_F(ClockedTransport, AMenuPauseDuringTheRecordBeepPausesTheTake) {
    OpenAtTheEnd("Three", 3);
    source->Play(Signal::Speech());
    vltest::KeysTogether(main, [&] {
        Space(main);
        Menu(vlpc::Menu::mnuLock);
    });
    EXPECT_TRUE(WaitFor([&] { return !Recording() && Enabled(pad::Play); }, 10000)) << "the take was not paused";
    const long long size = FileSize(wav);
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(FileSize(wav), size) << "the take ran on";
    EXPECT_FALSE(Recording());
}

// A close while an insert take is merged into a long dictation (the key that
// ends the take and the close together): the close waits for the merge, then
// the dictation is closed whole and the recorder ends. Long: 800 s, near the
// 15 minutes up to which the recorder takes an insert at all.
TEST_F(ClockedTransport, AQuitDuringAnInsertMergeIntoALongDictationWaitsForItAndKeepsTheDictationWhole) {
    const int seconds = 800;
    OpenAtTheEnd("Long", seconds);
    const std::vector<int16_t> before = vl::test::PcmSamples(wav);
    ASSERT_EQ(before.size(), size_t(seconds) * vl::test::kBenchRate);
    ASSERT_NO_FATAL_FAILURE(PauseAfterPlayingFromTheStart(2));
    const int at = Shown();
    ASSERT_NO_FATAL_FAILURE(InsertSpeech());
    vltest::KeysTogether(main, [&] {
        Digit('2');
        PostMessageA(main, WM_CLOSE, 0, 0);
    });
    EXPECT_TRUE(WaitForExit(recorder.hProcess, 120000)) << "the recorder did not end";
    if (!WaitForExit(recorder.hProcess, 0)) TerminateProcess(recorder.hProcess, 1);  // the file is read below
    WaitForExit(recorder.hProcess, 10000);
    // The take is in, and the hour around it is whole: its start before the
    // take, and everything after the take's place moved up intact.
    const std::vector<int16_t> after = vl::test::PcmSamples(wav);
    ASSERT_GE(after.size(), before.size() + 2 * vl::test::kBenchRate)
        << "the take is not in the dictation; file " << FileSize(wav) << " bytes, " << lengthBefore << " before";
    const size_t head = size_t(at > 1 ? at - 1 : 0) * vl::test::kBenchRate;
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + head, after.begin())) << "the start changed";
    const size_t tail = before.size() - size_t(at + 2) * vl::test::kBenchRate;
    EXPECT_TRUE(std::equal(before.end() - tail, before.end(), after.end() - tail)) << "the tail was not moved whole";
}

// The session ends while the Delete question is open: a dictation with an
// instruction part and markers is open, the delete key asks its question, and WM_QUERYENDSESSION and
// WM_ENDSESSION arrive meanwhile. The process is then ended, as Windows may
// once WM_ENDSESSION has returned: the dictation is whole on disk at once,
// its instruction part and markers in it.
TEST_F(ClockedTransport, TheSessionsEndDuringTheDeleteQuestionLeavesTheDictationWholeAtOnce) {
    wav = WriteDictation("Memo", 3);
    vl::test::Bytes whole = vl::test::ReadAll(wav);
    const vl::test::Bytes part = vl::test::PcmWave(vl::test::Bytes(6000, 0x21));
    vl::test::Bytes markers(808, 0);
    std::memcpy(markers.data(), "MARKER  ", 8);
    markers[8] = 0x42;
    markers[16] = 0x17;
    whole.insert(whole.end(), part.begin(), part.end());
    whole.insert(whole.end(), markers.begin(), markers.end());
    vl::test::WriteAll(wav, whole);
    ASSERT_NO_FATAL_FAILURE(StartAtTheEnd(3));

    Digit('7');
    HWND question = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        question = FindWindowA("#32770", "Delete Sound Clip");
        return question && IsWindowVisible(question);
    }, 10000)) << "the delete key asked nothing";
    DWORD_PTR query = 0, end = 0;
    ASSERT_TRUE(SendMessageTimeoutA(main, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &query));
    EXPECT_EQ(query, static_cast<DWORD_PTR>(TRUE)) << "the session was asked to wait";
    ASSERT_TRUE(SendMessageTimeoutA(main, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000, &end));
    TerminateProcess(recorder.hProcess, 1);
    ASSERT_TRUE(WaitForExit(recorder.hProcess, 10000));

    const vl::test::Bytes after = vl::test::ReadAll(wav);
    EXPECT_EQ(after.size(), whole.size()) << "the dictation was left cut";
    EXPECT_TRUE(after == whole) << "the dictation is not as it was";
}

}  // namespace
