// The recorder program on the clocked bench, with voice activation on as it
// ships: the microphone watchdog pauses a take that hears only silence, and
// leaves a take alone that hears someone speak.
#include "recorder/modMicWatch.h"
#include "recorder/testing/ProgramFixture.h"
#include "soundkernel/libshared/testing/SoundBench.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

namespace {

using namespace vlpc;
using namespace vltest::program;
using vl::test::Signal;
using vl::test::SignalSource;

struct FoundBox {
    DWORD pid;
    HWND box;
};

BOOL CALLBACK FindBox(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<FoundBox*>(lp);
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == f->pid && std::string(cls) == "#32770" && IsWindowVisible(w)) {
        f->box = w;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK CollectStatic(HWND w, LPARAM lp) {
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0) *reinterpret_cast<std::string*>(lp) += Text(w);
    return TRUE;
}

// A message box of the process, or null.
HWND MessageBoxOf(DWORD pid) {
    FoundBox f{pid, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&f));
    return f.box;
}

std::string BoxText(HWND box) {
    std::string text;
    EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
    return text;
}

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
            if (HWND box = MessageBoxOf(recorder.dwProcessId)) PostMessageA(box, WM_COMMAND, IDOK, 0);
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
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = MessageBoxOf(recorder.dwProcessId)) != nullptr; }, 20000))
        << "no warning after 20 s of silence";
    const DWORD after = GetTickCount() - started;
    // The sixth silent second of the blink timer's count.
    EXPECT_GE(after, 5000u);
    EXPECT_EQ(BoxText(box), MicProblemText(false));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    // The take was paused: the recording look is gone and nothing was recorded.
    EXPECT_TRUE(WaitFor([&] { return MessageBoxOf(recorder.dwProcessId) == nullptr; }, 10000));
    EXPECT_TRUE(TrimBlanks(Text(GetDlgItem(main, ctl::lblPos1))).empty());
    long long size = FileSize(wav);
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(FileSize(wav), size) << "the paused take kept recording";
}

TEST_F(ClockedProgram, WatchdogLeavesATakeThatHearsSpeech) {
    RecordHearing(Signal::Speech());
    const long long header = FileSize(wav);
    // Well past the sixth second.
    WaitFor([&] { return MessageBoxOf(recorder.dwProcessId) != nullptr; }, 9000);
    EXPECT_EQ(MessageBoxOf(recorder.dwProcessId), nullptr) << "warned while someone spoke";
    EXPECT_FALSE(TrimBlanks(Text(GetDlgItem(main, ctl::lblPos1))).empty());
    // GSM 6.10 at 11025 Hz: about 2240 bytes a second; most of nine seconds arrived.
    EXPECT_GT(FileSize(wav) - header, 2240 * 6) << "the speech was not recorded";
}

}  // namespace
