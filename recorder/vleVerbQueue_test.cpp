// The recorder's one way in for verbs, on a real main window over the fake
// kernel, whose commands run the thread's messages while they wait (as the
// kernel's beeps and device stops do). What arrives then is carried out after
// the running verb, in its order; a close in the middle ends the recorder
// after the verbs before it; keys keep the characters they were typed as; a
// command given from inside one never reaches the kernel; the session's end
// closes the dictation whole.
#include "recorder/testing/InsideCommand.h"
#include "recorder/testing/WindowFixture.h"

#include "recorder/UCTransparentSlider.h"
#include "recorder/frmOptions.h"
#include "recorder/modKernel.h"
#include "recorder/modText.h"
#include "recorder/vleKeypad.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vlpc;
using vltest::InsideCommand;
using vltest::WindowTest;

// Another program's window under the pointer, whose drop target takes the
// file list dropped on it; it notes whether a kernel command was waiting then.
class ListTarget final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *out = static_cast<IDropTarget*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        ++drops;
        if (KernelCommandRunning()) ++dropsInsideACommand;
        FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        *effect = DROPEFFECT_NONE;
        if (SUCCEEDED(data->GetData(&f, &m))) {
            ReleaseStgMedium(&m);
            *effect = DROPEFFECT_COPY;
        }
        return S_OK;
    }
    int drops = 0;
    int dropsInsideACommand = 0;
};

class VerbQueueTest : public WindowTest {
protected:
    // A dictation of ten seconds is open and stands still.
    void OpenDictation() {
        vle.CurrentSoundFile = dir + "\\x.wav";
        kernel.SetFile(1, 10.0, 1, 11025);
        kernel.SetState(rsStopped);
        window->UpdateButtons(2);
        kernel.ClearLog();
    }
    // A dictation of one silent second at path.
    static void WriteSilentSecond(const std::string& path) {
        vl::test::WriteAll(path, vl::test::PcmWave(vl::test::Samples16(11025, [](size_t) { return 0; })));
    }
    void Click(int index) {
        SendMessageA(window->Handle(), WM_COMMAND, MAKEWPARAM(ctl::btnAud0 + index, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Key(index)));
    }
    void PostClick(int index) {
        PostMessageA(window->Handle(), WM_COMMAND, MAKEWPARAM(ctl::btnAud0 + index, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Key(index)));
    }
    // The positions the kernel was sent (command 7), in their order.
    std::vector<std::string> PositionsSent() {
        std::vector<std::string> v;
        for (const vlfake::FakeCall& c : kernel.CommandCalls())
            if (c.code == 7) v.push_back(c.text);
        return v;
    }
    int IndexOf(int code) {
        std::vector<vlfake::FakeCall> calls = kernel.CommandCalls();
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].code == code) return static_cast<int>(i);
        return -1;
    }
    bool PumpUntil(const std::function<bool()>& done) { return vlpc::test::PumpWindowUntil(window.get(), done, 10000); }
};

// Go to the beginning, a close, go to the end: all three arrive while the
// stop key's pause waits. None runs inside it; then the first, then the
// close (the dictation closed), and the last never: the recorder has ended.
TEST_F(VerbQueueTest, VerbsDuringACommandRunAfterItInOrderAndACloseEndsThem) {
    Load(kLangEnglish);
    OpenDictation();
    kernel.SetState(rsPlaying);  // the stop key's pauses are sent
    HWND wnd = window->Handle();
    PostClick(pad::ToBeginning);
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    PostClick(pad::ToEnd);
    kernel.SetPumping(1);
    Click(pad::Stop);
    // The stop key has returned. Its first pause was carried out; the close
    // that came during it cut it short: its second pause was not sent.
    EXPECT_TRUE(IsWindow(wnd)) << "the close ran inside the stop key";
    EXPECT_EQ(kernel.Commands(), "3");
    EXPECT_EQ(kernel.Refused(), "") << "a verb ran inside the kernel's command";
    kernel.SetPumping(0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(wnd); })) << "the close was not carried out";
    EXPECT_EQ(kernel.Refused(), "");
    // The beginning, then the dictation closed; the end was never gone to.
    EXPECT_EQ(PositionsSent(), std::vector<std::string>{"0"});
    const int close = IndexOf(kc::CloseSoundfile);
    ASSERT_GE(close, 0) << kernel.Commands();
    EXPECT_LT(IndexOf(7), close) << kernel.Commands();
    EXPECT_TRUE(vle.CurrentSoundFile.empty());
}

// Keys typed while a command runs are carried out after it, with the
// characters they were typed as: "3" plays, Shift and 3 ("#") does not, even
// when Shift has been let go before the command returns.
TEST_F(VerbQueueTest, KeysKeepTheCharactersTheyWereTypedAs) {
    struct Case {
        const char* name;
        bool shift;
        bool plays;
    } cases[] = {{"3", false, true}, {"Shift and 3", true, false}};
    Load(kLangEnglish);
    InsideCommand inside;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDictation();
        SetFocus(Key(pad::Play));
        BYTE keys[256] = {};
        if (c.shift) keys[VK_SHIFT] = keys[VK_LSHIFT] = 0x80;
        SetKeyboardState(keys);
        const LPARAM scan3 = (0x04 << 16) | 1;
        PostMessageA(Key(pad::Play), WM_KEYDOWN, '3', scan3);
        inside.Post([] {
            BYTE up[256] = {};
            SetKeyboardState(up);
        });
        PostMessageA(Key(pad::Play), WM_KEYUP, '3', scan3 | 0xC0000000);
        kernel.SetPumping(1);
        Click(pad::ToBeginning);
        kernel.SetPumping(0);
        EXPECT_EQ(kernel.Commands(), "20 7") << "the key ran inside the command";
        Pump(300);
        EXPECT_EQ(kernel.Commands(), c.plays ? "20 7 3" : "20 7");
        EXPECT_EQ(kernel.Refused(), "");
        BYTE up[256] = {};
        SetKeyboardState(up);
    }
}

// A command given from inside a running one (a timer's, say) is not sent to
// the kernel, whose 0 would read as done: it gets an answer of its own.
TEST_F(VerbQueueTest, ACommandFromInsideACommandIsAnsweredBusy) {
    Load(kLangEnglish);
    OpenDictation();
    InsideCommand inside;
    int32_t inner = 0;
    inside.Post([&] { inner = ForceAudioInt(vle.IpcWindowHandle, kc::Beep, 1, &vle.SoundInfo); });
    kernel.SetPumping(1);
    Click(pad::ToBeginning);
    kernel.SetPumping(0);
    EXPECT_EQ(inner, kKernelBusy);
    EXPECT_TRUE(KernelCommandNotSent(inner));
    EXPECT_EQ(kernel.Refused(), "") << "the kernel was given the command";
    EXPECT_EQ(kernel.Commands(), "20 7");
}

// The options panel's speed slider moved while a kernel command waits: the
// new speed reaches the kernel after the command instead of never.
TEST_F(VerbQueueTest, ASpeedSetDuringACommandReachesTheKernelAfterIt) {
    Load(kLangEnglish);
    OpenDictation();
    frmOptions* panel = window->Options();
    ASSERT_NE(panel, nullptr);
    InsideCommand inside;
    inside.Post([&] {
        panel->Slider(2)->SetPosition(0);
        panel->Slider(2)->ChangedPosition();
    });
    kernel.SetPumping(1);
    Click(pad::ToBeginning);
    kernel.SetPumping(0);
    EXPECT_EQ(kernel.Commands(), "20 7") << "the speed was set inside the command";
    ASSERT_TRUE(PumpUntil([&] { return IndexOf(11) >= 0; })) << "the speed never reached the kernel";
    EXPECT_EQ(kernel.Refused(), "");
    EXPECT_EQ(kernel.Commands(), "20 7 11");
    EXPECT_EQ(kernel.CommandCalls().back().text, FormatRegionalNumber(0.5));
}

// A file list the shell drops after a close request that waits for the
// running verb: the recorder ends without opening it, and the list is
// released all the same.
TEST_F(VerbQueueTest, AFileListDroppedAfterACloseIsReleasedUnopened) {
    const std::string dropped = dir + "\\dropped.wav";
    WriteSilentSecond(dropped);
    HGLOBAL mem = vltest::DropList({dropped});

    Load(kLangEnglish);
    OpenDictation();
    kernel.SetState(rsPlaying);  // the stop key's pauses are sent
    HWND wnd = window->Handle();
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    PostMessageA(wnd, WM_DROPFILES, reinterpret_cast<WPARAM>(mem), 0);
    kernel.SetPumping(1);
    Click(pad::Stop);
    kernel.SetPumping(0);
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(wnd); })) << "the close was not carried out";
    EXPECT_TRUE(vle.CurrentSoundFile.empty()) << "the file dropped after the close was opened";
    EXPECT_EQ(GlobalSize(mem), 0u) << "the shell's file list was never released";
}

// The pointer dragging the dictation out while a kernel command waits: no
// drag starts inside the command, whose target would be handed a dictation
// the kernel could not close first. The moves after it start the drag, and
// the dictation is closed before the target takes it.
TEST_F(VerbQueueTest, ADragOutBegunDuringACommandStartsAfterIt) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    ListTarget target;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TestOtherProgram";
    RegisterClassA(&wc);
    HWND other = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "other program", WS_POPUP | WS_VISIBLE,
                                 300, 300, 200, 200, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_EQ(RegisterDragDrop(other, &target), S_OK);
    WriteSilentSecond(dir + "\\x.wav");
    Load(kLangEnglish);
    OpenDictation();
    SetCursorPos(400, 400);  // over the other program: the drag drops there
    HWND image = window->Control(ctl::btnAudio0 + img::Drag);
    auto drag = [&] {
        for (int i = 0; i < 8; ++i) SendMessageA(image, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(4 + i, 4));
    };

    InsideCommand inside;
    inside.Post(drag);
    kernel.SetPumping(1);
    Click(pad::ToBeginning);
    kernel.SetPumping(0);
    EXPECT_EQ(target.dropsInsideACommand, 0) << "the drag ran inside the kernel's command";
    EXPECT_EQ(target.drops, 0) << "a drag started from the moves made during the command";
    EXPECT_EQ(kernel.Commands(), "20 7");

    drag();
    EXPECT_TRUE(PumpUntil([&] { return target.drops > 0; })) << "the moves after the command started no drag";
    EXPECT_EQ(target.dropsInsideACommand, 0);
    EXPECT_EQ(kernel.Refused(), "");
    const std::string sent = " " + kernel.Commands() + " ";
    EXPECT_NE(sent.find(" 258 "), std::string::npos) << "the dictation was not closed for the target:" << sent;

    RevokeDragDrop(other);
    DestroyWindow(other);
    OleUninitialize();
}

// A close while Next waits for the kernel: Next goes no further (the next
// dictation is not opened), the dictation is closed whole, and the recorder
// ends.
TEST_F(VerbQueueTest, ACloseDuringNextEndsTheRecorderWithoutOpeningTheNextDictation) {
    const std::string first = dir + "\\First.wav", second = dir + "\\Second.wav";
    for (const std::string& f : {first, second})
        WriteSilentSecond(f);
    Load(kLangEnglish);
    OpenDictation();
    vle.CurrentSoundFile = first;
    kernel.SetState(rsPlaying);  // Next's close pauses first
    HWND wnd = window->Handle();
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    kernel.SetPumping(1);
    SendMessageA(wnd, WM_COMMAND, MAKEWPARAM(ctl::cmdNEXT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(window->Control(ctl::cmdNEXT)));
    kernel.SetPumping(0);
    EXPECT_TRUE(IsWindow(wnd)) << "the close ran inside Next";
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(wnd); })) << "the close was not carried out";
    EXPECT_EQ(kernel.Refused(), "") << "a verb ran inside the kernel's command";
    const std::string sent = " " + kernel.Commands() + " ";
    EXPECT_NE(sent.find(" 258 "), std::string::npos) << "the dictation was not closed:" << sent;
    for (const vlfake::FakeCall& c : kernel.CommandCalls()) {
        EXPECT_EQ(std::string(c.text).find("Second"), std::string::npos) << "the next dictation was opened: " << c.code;
        if (c.code == kc::CloseSoundfile) {
            EXPECT_EQ(std::string(c.text), first) << "another dictation was closed";
        }
    }
    EXPECT_TRUE(vle.CurrentSoundFile.empty());
}

// A second close request (a "-q" given twice, the tray's End after the close
// box) while the close waits for the kernel: the dictation is still closed
// whole, once, and the recorder ends.
TEST_F(VerbQueueTest, ASecondCloseDuringTheCloseKeepsBackNothing) {
    struct First {
        const char* name;
        UINT msg;
        WPARAM wp;
    } firsts[] = {
        {"close request", WM_CLOSE, 0},
        {"tray End", WM_COMMAND, static_cast<WPARAM>(ctl::menuBase + static_cast<int>(Menu::mnuQuit))},
    };
    for (const First& f : firsts) {
        SCOPED_TRACE(f.name);
        Load(kLangEnglish);
        OpenDictation();
        kernel.SetState(rsPlaying);  // the close pauses first
        HWND wnd = window->Handle();
        PostMessageA(wnd, WM_CLOSE, 0, 0);
        kernel.SetPumping(1);
        SendMessageA(wnd, f.msg, f.wp, 0);
        kernel.SetPumping(0);
        PumpUntil([&] { return !IsWindow(wnd); });
        EXPECT_FALSE(IsWindow(wnd)) << "the recorder did not end";
        const std::string sent = " " + kernel.Commands() + " ";
        EXPECT_NE(sent.find(" 258 "), std::string::npos) << "the dictation was not closed:" << sent;
        EXPECT_EQ(sent.find(" 258 "), sent.rfind(" 258 ")) << "closed twice:" << sent;
        EXPECT_EQ(kernel.Refused(), "");
        window.reset();
        Pump(50);
    }
}

// A close while the deferred start waits for the window to be activated
// ends that wait; the start opens no dictation after it (the folder's last
// one, here) and begins none, and the recorder ends.
TEST_F(VerbQueueTest, ACloseDuringTheDeferredStartEndsItsWaitAndOpensNothing) {
    WriteSilentSecond(dir + "\\Last.wav");
    Load(kLangEnglish);
    HWND wnd = window->Handle();
    const unsigned wait = StartupWaitMs;
    StartupWaitMs = 15000;  // the close has to end the wait, not this
    vle.MainWindowActivated = false;
    OneShot.Tag = "Startup";
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    SendMessageA(wnd, WM_TIMER, OneShot.Id(), 0);
    PumpUntil([&] { return !IsWindow(wnd); });
    StartupWaitMs = wait;
    EXPECT_FALSE(IsWindow(wnd)) << "the recorder did not end";
    EXPECT_LT(IndexOf(kc::OpenSoundfile), 0) << "a dictation was opened after the close: " << kernel.Commands();
    EXPECT_LT(IndexOf(kc::NewBackupFile), 0) << "a new dictation was begun after the close: " << kernel.Commands();
    EXPECT_EQ(kernel.Refused(), "");
}

// The session's end closes the dictation whole and ends the recorder; the
// session is let end. Inside a kernel command the close follows the command.
TEST_F(VerbQueueTest, TheSessionsEndClosesTheDictationFirst) {
    for (bool duringACommand : {false, true}) {
        SCOPED_TRACE(duringACommand ? "during a command" : "idle");
        Load(kLangEnglish);
        OpenDictation();
        HWND wnd = window->Handle();
        if (!duringACommand) {
            EXPECT_TRUE(SendMessageA(wnd, WM_QUERYENDSESSION, 0, 0));
            SendMessageA(wnd, WM_ENDSESSION, TRUE, 0);
        } else {
            InsideCommand inside;
            LRESULT answer = -1;
            inside.Post([&] {
                answer = SendMessageA(wnd, WM_QUERYENDSESSION, 0, 0);
                SendMessageA(wnd, WM_ENDSESSION, TRUE, 0);
            });
            kernel.SetPumping(1);
            Click(pad::ToBeginning);
            kernel.SetPumping(0);
            EXPECT_EQ(answer, TRUE) << "the session was asked to wait";
            EXPECT_EQ(kernel.Commands(), "20") << "the verb went on after the session's end";
            PumpUntil([&] { return !IsWindow(wnd); });
        }
        EXPECT_FALSE(IsWindow(wnd)) << "the recorder did not end";
        EXPECT_GE(IndexOf(kc::CloseSoundfile), 0) << "the dictation was not closed: " << kernel.Commands();
        EXPECT_EQ(kernel.Refused(), "");
        window.reset();
        Pump(50);
    }
}

}  // namespace
