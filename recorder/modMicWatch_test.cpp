#include "recorder/testing/WindowPump.h"
#include "recorder/modMicWatch.h"

#include "recorder/ApiSupport.h"
#include "recorder/testing/InsideCommand.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/vleKeypad.h"
#include "recorder/vleTimers.h"
#include "recorder/vleTransport.h"
#include "recorder/vleWindow.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace vlpc;

TEST(MicWatchRule, CountsSilentSecondsAndPausesInTheSixth) {
    struct Case {
        uint32_t ticks;
        const char* position;
        uint32_t nextTicks;
        bool pause;
    } cases[] = {
        {0, "", 1, false},
        {4, "", 5, false},
        {5, "", 0, true},         // the sixth silent second
        {5, "00:01  ", 0, false},  // sound arrived just in time
        {3, "00:00  ", 0, false},  // any text resets the count
        {100, "", 0, true},        // never wraps past the limit
    };
    for (const Case& c : cases) {
        MicWatchStep s = MicWatchRule(c.ticks, c.position);
        EXPECT_EQ(s.silentTicks, c.nextTicks) << c.ticks << " '" << c.position << "'";
        EXPECT_EQ(s.pauseTake, c.pause) << c.ticks << " '" << c.position << "'";
    }
    // A take that delivers within five seconds never trips it.
    uint32_t ticks = 0;
    for (int second = 0; second < 5; ++second) {
        MicWatchStep s = MicWatchRule(ticks, "");
        EXPECT_FALSE(s.pauseTake);
        ticks = s.silentTicks;
    }
    for (int second = 0; second < 60; ++second) {
        MicWatchStep s = MicWatchRule(ticks, "00:05  ");
        EXPECT_FALSE(s.pauseTake);
        ticks = s.silentTicks;
    }
}

TEST(MicWatchRule, MessageInBothLanguages) {
    EXPECT_EQ(MicProblemText(false), "The microphone is not adjusted properly");
    EXPECT_EQ(MicProblemText(true), "Es liegt ein Problem mit dem Mikrofon vor");
}

// Closes the watchdog's message box as a user would, noting its text.
using MessageBoxCatcher = vl::test::TMessageBoxCatcher;

class MicWatchWindowTest : public vltest::RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        dir = folder + "\\dict";
        CreateDirectoryA(dir.c_str(), nullptr);
        WriteKey(ini::NetworkDrive, dir);
    }
    void TearDown() override {
        window.reset();
        Pump(50);
        vltest::ClearFolder(dir);
        LanguageFlag = kLangEnglish;
        RecorderTest::TearDown();
    }
    void Load(int language) {
        LanguageFlag = language;
        window = std::make_unique<vleWindow>();
        ASSERT_TRUE(window->Create(GetModuleHandleA(nullptr)));
        ASSERT_EQ(window->Form_Load({false, false, false, false}), StartAction::Continue);
        OneShot.SetEnabled(false);
        Pump(200);
    }
    void Pump(DWORD ms) { vlpc::test::PumpWindow(window.get(), ms); }
    // Starts a take with the space key; the kernel then reports a recording
    // that has no length and a silent input.
    void StartSilentTake() {
        window->cmdNEW_Click();
        kernel.SetLevel(-100.0);
        PostMessageA(window->Handle(), WM_KEYDOWN, VK_SPACE, 0);
        PostMessageA(window->Handle(), WM_CHAR, ' ', 0);
        PostMessageA(window->Handle(), WM_KEYUP, VK_SPACE, 0xC0000000);
        Pump(200);
        kernel.SetState(rsRecording);
        ASSERT_EQ(window->PositionColour(), kColourRecording);
        kernel.ClearLog();
    }
    void ExpectSilentTakePaused(int language) {
        Load(language);
        StartSilentTake();
        char pos[64] = {};
        GetWindowTextA(window->Control(ctl::lblPos1), pos, sizeof pos);
        ASSERT_STREQ(pos, "") << "a new take shows no position";
        {
            MessageBoxCatcher catcher(Caption());
            DWORD start = GetTickCount();
            while (!catcher.Caught() && GetTickCount() - start < 60000) Pump(100);
            Pump(200);  // the box's own loop ends
            ASSERT_TRUE(catcher.Caught()) << "no warning within a minute";
            EXPECT_EQ(catcher.Text(), MicProblemText(language == kLangGerman));
        }
        std::string cmds = " " + kernel.Commands() + " ";
        EXPECT_NE(cmds.find(" 3 "), std::string::npos) << cmds;  // the take paused
        EXPECT_NE(window->PositionColour(), kColourRecording);  // the recording look ended
    }
    std::string Caption() {
        char buf[256] = {};
        GetWindowTextA(window->Handle(), buf, sizeof buf);
        return buf;
    }

    // Seconds of the recording look (two blink ticks each) with no sound.
    void SilentSeconds(uint32_t seconds) {
        for (uint32_t second = 0; second < seconds; ++second) {
            window->BlinkTimer_Timer();
            window->BlinkTimer_Timer();
        }
    }

    void QuitInTheSixthSilentSecond(UINT msg, WPARAM wp);

    std::unique_ptr<vleWindow> window;
    std::string dir;
};

TEST_F(MicWatchWindowTest, SilentTakeIsPausedWithAWarning) { ExpectSilentTakePaused(kLangEnglish); }

TEST_F(MicWatchWindowTest, SilentTakeIsPausedWithAGermanWarning) { ExpectSilentTakePaused(kLangGerman); }

TEST_F(MicWatchWindowTest, TakeWithSoundIsNeverPaused) {
    Load(kLangEnglish);
    StartSilentTake();
    // Sound arrives: the position label has a text.
    kernel.SetFile(1, 2.0, 49, 11025);
    kernel.SetPosition(2000);
    window->ShowPosition();
    window->ShowPosition();
    kernel.ClearLog();
    MessageBoxCatcher catcher(Caption());  // closes a wrong warning rather than hang
    for (int second = 0; second < 10; ++second) {  // ten seconds of blink ticks
        window->BlinkTimer_Timer();
        window->BlinkTimer_Timer();
    }
    EXPECT_FALSE(catcher.Caught());
    std::string cmds = " " + kernel.Commands() + " ";
    EXPECT_EQ(cmds.find(" 3 "), std::string::npos) << cmds;
    EXPECT_EQ(window->PositionColour(), kColourRecording);
}

// The sixth silent second falling due while a kernel command waits is not
// counted there: the pause would reach the busy kernel and not be carried
// out, and the box would say a take was paused that runs on. The next
// second after the command pauses it.
TEST_F(MicWatchWindowTest, ASilentSecondInsideAKernelCommandWaitsForItsEnd) {
    Load(kLangEnglish);
    StartSilentTake();
    MessageBoxCatcher catcher(Caption());  // closes a box rather than hang
    SilentSeconds(kMicSilentTickLimit);
    ASSERT_FALSE(catcher.Caught());
    HWND wnd = window->Handle();
    const int ticks = window->BlinkTicks();
    PostMessageA(wnd, WM_TIMER, vleWindow::kBlinkTimerId, 0);
    PostMessageA(wnd, WM_TIMER, vleWindow::kBlinkTimerId, 0);
    kernel.SetPumping(1);
    ForceAudioInt(nullptr, 512, 0, &vle.SoundInfo);  // any command that lets messages run
    kernel.SetPumping(0);
    ASSERT_EQ(window->BlinkTicks(), ticks + 2) << "the ticks ran inside the command";
    EXPECT_FALSE(catcher.Caught()) << catcher.Text();
    EXPECT_EQ(window->PositionColour(), kColourRecording);

    SilentSeconds(1);
    vlpc::test::PumpWindowUntil(window.get(), [&] { return catcher.Caught(); }, 10000);
    Pump(200);
    EXPECT_EQ(catcher.Text(), MicProblemText(false));
    std::string cmds = " " + kernel.Commands() + " ";
    EXPECT_NE(cmds.find(" 3 "), std::string::npos) << cmds;  // the take paused
}

// A quit in the sixth silent second asks nothing, by the close request and
// by the tray menu's End alike: the quit's kernel commands run the window's
// messages while they stop the devices, and the watchdog's tick that falls
// due then stays quiet.
void MicWatchWindowTest::QuitInTheSixthSilentSecond(UINT msg, WPARAM wp) {
    Load(kLangEnglish);
    StartSilentTake();
    MessageBoxCatcher catcher(Caption());  // closes a box rather than hang
    SilentSeconds(kMicSilentTickLimit);
    ASSERT_FALSE(catcher.Caught());
    HWND wnd = window->Handle();
    const int ticks = window->BlinkTicks();
    // The next second's two blink ticks wait in the queue as the quit begins.
    const UINT_PTR blink = vleWindow::kBlinkTimerId;
    PostMessageA(wnd, WM_TIMER, blink, 0);
    PostMessageA(wnd, WM_TIMER, blink, 0);
    kernel.SetPumping(1);
    SendMessageA(wnd, msg, wp, 0);
    kernel.SetPumping(0);
    // The tray's End ends with the window's own close request.
    vlpc::test::PumpWindowUntil(window.get(), [&] { return !IsWindow(wnd); }, 10000);
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_FALSE(catcher.Caught()) << catcher.Text();
    // The two ticks did run during the quit: without the quit they would
    // have paused the take and asked.
    EXPECT_EQ(window->BlinkTicks(), ticks + 2);
}

TEST_F(MicWatchWindowTest, AQuitInTheSixthSilentSecondAsksNothing) { QuitInTheSixthSilentSecond(WM_CLOSE, 0); }

TEST_F(MicWatchWindowTest, TheTraysEndInTheSixthSilentSecondAsksNothing) {
    QuitInTheSixthSilentSecond(WM_COMMAND, static_cast<WPARAM>(ctl::menuBase + static_cast<int>(Menu::mnuQuit)));
}

// A take the kernel stopped by itself: the position timer pauses the
// keypad and ends the recording look, and one box with the window's caption
// says what happened; a quit while such a take waits to be told asks nothing.
TEST_F(MicWatchWindowTest, AStoppedTakeIsToldOnceAndAQuitAsksNothing) {
    Load(kLangEnglish);
    StartSilentTake();
    kernel.SetFile(1, 3.0, 49, 11025);
    kernel.SetPosition(3000);
    kernel.SetState(rsDiskFull);
    {
        MessageBoxCatcher catcher(Caption());
        for (int tick = 0; tick < 8; ++tick) tmrPosCheck_Timer();
        Pump(300);
        ASSERT_EQ(catcher.Texts().size(), 1u);
        EXPECT_EQ(catcher.Text(), TakeStoppedText(TakeFault::DiskFull, vle.CurrentSoundFile, false, false));
    }
    EXPECT_NE(window->PositionColour(), kColourRecording);
    EXPECT_TRUE(IsWindowEnabled(window->Control(ctl::btnAud0 + pad::Record)));
    EXPECT_FALSE(IsWindowEnabled(window->Control(ctl::btnAud0 + pad::Stop)));
    EXPECT_EQ(kernel.Commands().find('3'), std::string::npos) << kernel.Commands();

    // The next take stops as the quit begins: its ticks wait in the queue.
    kernel.SetState(rsRecording);
    tmrPosCheck_Timer();
    kernel.SetState(rsInputFailed);
    MessageBoxCatcher catcher(Caption());  // closes a box rather than hang
    HWND wnd = window->Handle();
    PostMessageA(wnd, WM_TIMER, tmrPosCheck.Id(), 0);
    PostMessageA(wnd, WM_TIMER, tmrPosCheck.Id(), 0);
    kernel.SetPumping(1);
    SendMessageA(wnd, WM_CLOSE, 0, 0);
    kernel.SetPumping(0);
    EXPECT_FALSE(IsWindow(wnd));
    Pump(300);
    EXPECT_FALSE(catcher.Caught()) << catcher.Text();
}

// The watchdog's box is a verb: a quit that arrives while it is up waits
// for it (before, it destroyed the window under the box), then closes the
// dictation and ends the recorder.
TEST_F(MicWatchWindowTest, AQuitWhileTheWarningIsUpWaitsForIt) {
    Load(kLangEnglish);
    StartSilentTake();
    HWND wnd = window->Handle();
    bool boxShown = false, windowUnderTheBox = false;
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    vltest::InsideCommand inside;  // its step runs in the box's loop, after the close request
    inside.Post([&] {
        HWND box = vltest::ThreadBox();
        boxShown = box != nullptr;
        windowUnderTheBox = IsWindow(wnd) != FALSE;
        if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    SilentSeconds(6);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(windowUnderTheBox) << "the quit ran inside the box";
    EXPECT_TRUE(vlpc::test::PumpWindowUntil(window.get(), [&] { return !IsWindow(wnd); }, 10000))
        << "the close was not carried out";
    const std::string sent = " " + kernel.Commands() + " ";
    EXPECT_NE(sent.find(" 258 "), std::string::npos) << "the dictation was not closed:" << sent;
}

}  // namespace
