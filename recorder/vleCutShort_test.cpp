// A verb that a close cuts short ends whole, on a real main window over the
// fake kernel: a close request ("-q") that arrives inside one of the verb's
// kernel commands ends the verb there, and nothing it would have done after
// happens (no rename, no recording look, no box, no clip list, no mail, no
// copy); the close reports only the dictation that is really open. A close or
// the session's end while a verb waits for the user (the Delete question, the
// name being typed) closes the dictation at once and ends the wait as
// cancelled; the session is let end.
#include "recorder/testing/InsideCommand.h"
#include "recorder/testing/WindowFixture.h"

#include "recorder/modKernel.h"
#include "recorder/vleKeypad.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vlpc;
using vltest::InsideCommand;
using vltest::WindowTest;

// Closes every clip list window of this process that shows, counting them:
// a clip list that opens after the quit would hold it.
class ClipListCloser {
public:
    ClipListCloser()
        : thread_([this] {
              while (!stop_) {
                  HWND w = FindWindowA("frmBackupFiles", nullptr);
                  if (w && IsWindowVisible(w) && w != last_) {
                      ++shown;
                      last_ = w;
                      PostMessageA(w, WM_CLOSE, 0, 0);
                  }
                  Sleep(50);
              }
          }) {}
    ~ClipListCloser() {
        stop_ = true;
        thread_.join();
    }
    std::atomic<int> shown{0};

private:
    std::atomic<bool> stop_{false};
    HWND last_ = nullptr;
    std::thread thread_;
};

class CutShortTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        alt = dir + "\\Alt.wav";
    }
    // Alt.wav with its picture is open in the kernel, ten seconds, playing.
    void OpenAlt() {
        vl::test::WriteAll(alt, vl::test::PcmWave(vl::test::Samples16(11025, [](size_t) { return 0; })));
        vl::test::WriteAll(dir + "\\Alt.bmp", vl::test::Bytes(64, 0x42));
        vle.CurrentSoundFile = alt;
        window->SetNameField("Alt");
        kernel.SetFile(1, 10.0, 1, 11025);
        kernel.SetState(rsPlaying);
        window->UpdateButtons(2);
        kernel.ClearLog();
    }
    void Command(int id) { SendMessageA(window->Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    // A "-q": the close request the recorder's second start sends.
    void PostQuit() { PostMessageA(window->Handle(), WM_CLOSE, 0, 0); }
    bool PumpUntilGone(HWND wnd) {
        return vlpc::test::PumpWindowUntil(window.get(), [&] { return !IsWindow(wnd); }, 10000);
    }
    std::vector<std::string> Closed() const {
        std::vector<std::string> v;
        for (const std::string& l : serverLog)
            if (l.rfind("FileClosed(", 0) == 0 || l.rfind("SendMail(", 0) == 0) v.push_back(l);
        return v;
    }
    // The texts of the close commands (258) the kernel was sent.
    std::vector<std::string> ClosesSent() const {
        std::vector<std::string> v;
        for (const vlfake::FakeCall& c : kernel.CommandCalls())
            if (c.code == kc::CloseSoundfile) v.push_back(c.text);
        return v;
    }

    std::string alt;
};

// Each verb, with a "-q" that arrives inside one of its kernel commands: the
// verb ends there. Afterwards the kernel has been told to close only what it
// had open, the message link has heard of that dictation only, no box or
// clip list showed, and the files are as they were.
TEST_F(CutShortTest, AVerbAQuitCutsShortDoesNothingAfterTheCommandItCameIn) {
    struct Case {
        const char* name;
        bool open;  // Alt.wav is open
        int32_t quitInside;  // the kernel command the quit arrives in
        std::function<void()> verb;
        std::vector<std::string> closes;  // the 258s the kernel gets, by their text
        std::vector<std::string> reports;  // what the message link hears
        std::vector<std::string> present, absent;  // files afterwards
    };
    const std::string d = dir + "\\";
    const Case cases[] = {
        // The name typed, then the quit while Rename closes the dictation
        // (its pause): nothing is renamed under the open kernel.
        {"Rename", true, kc::PlaySoundfile,
         [this] {
             HWND name = window->Control(ctl::txtPOName);
             for (char c : std::string("Neu")) PostMessageA(name, WM_CHAR, static_cast<unsigned char>(c), 0);
             PostMessageA(name, WM_CHAR, 13, 0);
             PostQuit();
             Click(pad::Rename);
         },
         {d + "Alt.wav"}, {"FileClosed(" + d + "Alt.wav)"}, {"Alt.wav", "Alt.bmp"}, {"Neu.wav", "Neu.bmp"}},
        // The record key with no dictation open, the quit during its beep:
        // no take, no report of a file never made.
        {"record key", false, kc::Beep,
         [this] {
             PostQuit();
             Click(pad::Record);
             EXPECT_NE(window->PositionColour(), kColourRecording) << "the recording look with nothing recording";
         },
         {d + "VLPC001.wav"}, {}, {}, {"VLPC001.wav"}},
        // Send, the quit during its close: no clip, no mail, no box.
        {"Send", true, kc::CloseSoundfile,
         [this] {
             PostQuit();
             Click(pad::Send);
         },
         {d + "Alt.wav", ""}, {"FileClosed(" + d + "Alt.wav)"}, {"Alt.wav", "Alt.bmp"}, {"Alt.avi"}},
        // The record number's double-click, the quit while the dictation is
        // set aside: no clip list.
        {"record number", true, kc::CloseSoundfile,
         [this] {
             HWND label = window->Control(ctl::lblRecNum);
             SetWindowTextA(label, "VLPC-1/1");
             RECT r;
             GetWindowRect(label, &r);
             POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
             ScreenToClient(window->Handle(), &p);
             PostQuit();
             SendMessageA(window->Handle(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(p.x, p.y));
         },
         {d + "Alt.wav", ""}, {"FileClosed(" + d + "Alt.wav)"}, {"Alt.wav", "Alt.bmp"}, {}},
        // Save As, the quit during its close: no copy is made or reported.
        {"Save As", true, kc::CloseSoundfile,
         [this] {
             const std::string copy = dir + "\\Kopie.wav";
             window->AskSaveAsName = [copy](const std::string&) { return copy; };
             PostQuit();
             Command(ctl::menuBase + static_cast<int>(Menu::mnuSaveAs));
         },
         {d + "Alt.wav", ""}, {"FileClosed(" + d + "Alt.wav)"}, {"Alt.wav", "Alt.bmp"}, {"Kopie.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(kLangEnglish);
        UseServer();
        serverLog.clear();
        vl::test::TMessageBoxCatcher boxes;
        ClipListCloser lists;
        std::vector<std::string> messages;
        window->MessageSink = [&](const std::string& text, bool) { messages.push_back(text); };
        if (c.open) {
            OpenAlt();
        } else {
            kernel.SetFile(0, 0, 0, 0);
            kernel.SetState(rsNoFileLoaded);
            window->UpdateButtons(1);
            kernel.ClearLog();
        }
        HWND wnd = window->Handle();
        kernel.SetPumpAt(c.quitInside);
        kernel.SetPumping(1);
        c.verb();
        EXPECT_TRUE(PumpUntilGone(wnd)) << "the recorder did not end";
        kernel.SetPumping(0);
        kernel.SetPumpAt(0);
        EXPECT_EQ(kernel.Refused(), "");
        EXPECT_EQ(ClosesSent(), c.closes) << kernel.Commands();
        EXPECT_EQ(Closed(), c.reports);
        EXPECT_TRUE(boxes.Texts().empty()) << boxes.Text();
        EXPECT_TRUE(messages.empty()) << messages.front();
        EXPECT_EQ(lists.shown, 0) << "the clip list showed after the quit";
        for (const std::string& f : c.present) EXPECT_TRUE(FileExists(d + f)) << f;
        for (const std::string& f : c.absent) EXPECT_FALSE(FileExists(d + f)) << f;
        window.reset();
        Pump(50);
        vltest::ClearFolder(dir);
    }
}

// A "-q" while the Delete question is open: the question ends, as answered
// No, the dictation is closed whole before the verb returns, and nothing is
// deleted.
TEST_F(CutShortTest, AQuitWhileTheDeleteQuestionIsOpenEndsItAndDeletesNothing) {
    Load(kLangEnglish);
    UseServer();
    OpenAlt();
    HWND wnd = window->Handle();
    PostQuit();
    // Should the question stay open, it is answered Yes after the quit.
    InsideCommand inside;
    inside.Post([] {
        if (HWND box = FindWindowA("#32770", "Delete Sound Clip")) PostMessageA(box, WM_COMMAND, IDYES, 0);
    });
    Click(pad::Delete);
    EXPECT_FALSE(IsWindow(wnd)) << "the quit waited for the question's answer";
    EXPECT_EQ(ClosesSent(), std::vector<std::string>{alt}) << kernel.Commands();
    PumpUntilGone(wnd);
    EXPECT_EQ(Closed(), std::vector<std::string>{"FileClosed(" + alt + ")"});
    EXPECT_TRUE(FileExists(alt));
    EXPECT_TRUE(FileExists(dir + "\\Alt.bmp"));
    EXPECT_EQ(kernel.Refused(), "");
}

// The session ends while a verb waits for the user: the session is let end,
// and the dictation is closed before WM_ENDSESSION returns (Windows may end
// the process then); the waiting verb ends as cancelled.
TEST_F(CutShortTest, TheSessionsEndWhileAVerbWaitsForTheUserClosesTheDictationAtOnce) {
    const std::string copy = dir + "\\Kopie.wav";
    struct Case {
        const char* name;
        std::function<void()> verb;
        std::vector<std::string> closes;  // the 258s the kernel gets, by their text
    } cases[] = {
        {"Delete question", [this] { Click(pad::Delete); }, {alt}},
        {"name edit",
         [this] {
             PostMessageA(window->Control(ctl::txtPOName), WM_CHAR, 'N', 0);
             Click(pad::Rename);
         },
         {alt}},
        // The dictation is set aside while the list shows: the session's
        // close has none open.
        {"clip list",
         [this] {
             HWND label = window->Control(ctl::lblRecNum);
             SetWindowTextA(label, "VLPC-1/1");
             RECT r;
             GetWindowRect(label, &r);
             POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
             ScreenToClient(window->Handle(), &p);
             SendMessageA(window->Handle(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(p.x, p.y));
         },
         {alt, ""}},
        // The file dialog (here a stand-in that runs the messages as the
        // dialog does) asked for a name: no copy is made after the close.
        {"Save As",
         [this, copy] {
             window->AskSaveAsName = [this, copy](const std::string&) {
                 vlpc::test::PumpWindowUntil(window.get(), [this] { return !IsWindow(window->Handle()); }, 10000);
                 return copy;
             };
             Command(ctl::menuBase + static_cast<int>(Menu::mnuSaveAs));
         },
         {alt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(kLangEnglish);
        UseServer();
        serverLog.clear();
        OpenAlt();
        HWND wnd = window->Handle();
        LRESULT query = -1;
        std::string sentByTheEnd;
        bool goneByTheEnd = false;
        InsideCommand inside;
        inside.Post([&] {
            query = SendMessageA(wnd, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
            SendMessageA(wnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            sentByTheEnd = kernel.Commands();
            goneByTheEnd = !IsWindow(wnd);
        });
        // Should the wait still be open after the session's end, it is ended here.
        inside.Post([] {
            if (HWND box = FindWindowA("#32770", "Delete Sound Clip")) PostMessageA(box, WM_COMMAND, IDNO, 0);
            if (HWND list = FindWindowA("frmBackupFiles", nullptr)) PostMessageA(list, WM_CLOSE, 0, 0);
            vle.NameEditing = false;
        });
        c.verb();
        EXPECT_EQ(query, TRUE) << "the session was asked to wait";
        EXPECT_NE((" " + sentByTheEnd + " ").find(" 258 "), std::string::npos)
            << "the dictation was not closed when the session's end returned: " << sentByTheEnd;
        EXPECT_TRUE(goneByTheEnd);
        PumpUntilGone(wnd);
        EXPECT_EQ(ClosesSent(), c.closes) << kernel.Commands();
        EXPECT_EQ(Closed(), std::vector<std::string>{"FileClosed(" + alt + ")"});
        EXPECT_TRUE(FileExists(alt)) << "deleted";
        EXPECT_FALSE(FileExists(dir + "\\N.wav")) << "renamed";
        EXPECT_FALSE(FileExists(copy)) << "copied";
        EXPECT_EQ(kernel.Refused(), "");
        window.reset();
        Pump(50);
        vltest::ClearFolder(dir);
    }
}

// The session's end while verbs wait in the queue for their turn (a key
// pressed during the last command): they are dropped, and the dictation is
// closed before WM_ENDSESSION returns.
TEST_F(CutShortTest, TheSessionsEndDropsTheVerbsThatWaitAndClosesAtOnce) {
    Load(kLangEnglish);
    UseServer();
    OpenAlt();
    HWND wnd = window->Handle();
    PostMessageA(wnd, WM_COMMAND, MAKEWPARAM(ctl::btnAud0 + pad::ToEnd, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Key(pad::ToEnd)));
    kernel.SetPumping(1);
    Click(pad::ToBeginning);
    kernel.SetPumping(0);
    ASSERT_TRUE(window->Verbs().Waiting()) << "the key did not wait for its turn";
    kernel.ClearLog();
    SendMessageA(wnd, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_EQ(ClosesSent(), std::vector<std::string>{alt}) << kernel.Commands();
    PumpUntilGone(wnd);
    EXPECT_EQ((" " + kernel.Commands() + " ").find(" 7 "), std::string::npos) << "the waiting key ran: " << kernel.Commands();
    EXPECT_EQ(Closed(), std::vector<std::string>{"FileClosed(" + alt + ")"});
}

// Handset digits while the name is being typed are ignored, not carried out
// once the name is done ("3" would play).
TEST_F(CutShortTest, HandsetDigitsDuringTheNameEditAreIgnored) {
    Load(kLangEnglish);
    OpenAlt();
    kernel.SetState(rsStopped);
    InsideCommand inside;
    inside.Post([&] { window->KeyPress('3'); });
    PostMessageA(window->Control(ctl::txtPOName), WM_CHAR, 13, 0);
    Click(pad::Rename);
    Pump(300);
    EXPECT_EQ(kernel.Commands(), "") << "a digit of the name edit was carried out after it";
}

}  // namespace
