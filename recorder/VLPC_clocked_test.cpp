// The recorder program on the clocked bench, with voice activation on as it
// ships: the microphone watchdog pauses a take that hears only silence, and
// leaves a take alone that hears someone speak. The transport keys on a
// dictation opened from the command line: winding back from the end, going
// on after an insert take, and the space key.
#include "recorder/modMicWatch.h"
#include "recorder/testing/ProgramFixture.h"
#include "recorder/testing/WindowText.h"
#include "recorder/vleCaptions.h"
#include "recorder/vleKeypad.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"
#include "soundkernel/libshared/testing/SoundBench.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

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
        if (recorder.hProcess && WaitForSingleObject(recorder.hProcess, 0) != WAIT_OBJECT_0) {
            vl::test::TMessageBoxCatcher closer({}, recorder.dwProcessId);  // a box left open would hold the quit
            PROCESS_INFORMATION quit = Start("-q");
            WaitForExit(quit.hProcess, 30000);
            WaitForExit(recorder.hProcess, 30000);
        }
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
    PostMessageA(Control(ctl::btnAud0 + pad::ToBeginning), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return Shown() == 0; }, 10000)) << Text(Control(ctl::lblPos1));
    Digit('3');
    ASSERT_TRUE(WaitFor([&] { return Shown() >= 3; }, 10000)) << Text(Control(ctl::lblPos1));
    Digit('2');
    ASSERT_TRUE(WaitFor([&] { return Enabled(pad::Record) && Enabled(pad::Play); }, 10000));
    const int at = Shown();

    source->Play(Signal::Speech());
    Menu(vlpc::Menu::mnuInsert);
    ASSERT_TRUE(WaitFor([&] { return Enabled(pad::Stop) && !Enabled(pad::Play); }, 10000)) << "no insert take";
    WaitFor([] { return false; }, 2500);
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

}  // namespace
