// The recorder program on the clocked bench, with voice activation on as it
// ships: the microphone watchdog pauses a take that hears only silence, and
// leaves a take alone that hears someone speak.
#include "recorder/modMicWatch.h"
#include "recorder/testing/ProgramFixture.h"
#include "recorder/testing/WindowText.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"
#include "soundkernel/libshared/testing/SoundBench.h"

#include <gtest/gtest.h>
#include <windows.h>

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

}  // namespace
