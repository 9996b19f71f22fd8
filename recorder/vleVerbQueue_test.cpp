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
#include "recorder/clsSystray.h"
#include "recorder/frmNetwork.h"
#include "recorder/frmOptions.h"
#include "recorder/modIni.h"
#include "recorder/modKernel.h"
#include "recorder/modText.h"
#include "recorder/vleKeypad.h"
#include "recorder/vleTransport.h"
#include "recorder/vleTimers.h"
#include "recorder/vleValues.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <ole2.h>
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vlpc;
using vltest::InsideCommand;
using vltest::WindowTest;

// Another program's window under the pointer, whose drop target takes the
// file list dropped on it; it notes whether a kernel command was waiting
// then, and the file it was given.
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
        if (onDrop) onDrop();
        FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        *effect = DROPEFFECT_NONE;
        if (SUCCEEDED(data->GetData(&f, &m))) {
            char name[MAX_PATH * 2] = {};
            DragQueryFileA(static_cast<HDROP>(m.hGlobal), 0, name, sizeof name);
            file = name;
            ReleaseStgMedium(&m);
            *effect = DROPEFFECT_COPY;
        }
        return S_OK;
    }
    int drops = 0;
    int dropsInsideACommand = 0;
    std::string file;  // what the last drop was given
    std::function<void()> onDrop;  // runs as the drop arrives, before the data is asked for
};

// The other program: a topmost window with its drop target at (300, 300)
// to (500, 500); a drag started with the pointer there drops there (the test
// display has no button held down).
class OtherProgram {
public:
    OtherProgram() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TestOtherProgram";
        RegisterClassA(&wc);
        wnd = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "other program",
                              WS_POPUP | WS_VISIBLE, 300, 300, 200, 200, nullptr, nullptr, GetModuleHandleA(nullptr),
                              nullptr);
        registered = RegisterDragDrop(wnd, &target) == S_OK;
    }
    ~OtherProgram() {
        RevokeDragDrop(wnd);
        DestroyWindow(wnd);
    }
    ListTarget target;
    HWND wnd = nullptr;
    bool registered = false;
};

// Runs as the main window enters a menu's loop (a pop-up menu, the system menu).
std::function<void()> g_onMenuLoop;
LRESULT CALLBACK WatchMenuLoop(int code, WPARAM wp, LPARAM lp) {
    auto* c = reinterpret_cast<CWPSTRUCT*>(lp);
    if (code == HC_ACTION && c->message == WM_ENTERMENULOOP && g_onMenuLoop) g_onMenuLoop();
    return CallNextHookEx(nullptr, code, wp, lp);
}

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
    // First.wav and Second.wav in the folder, the first open.
    void OpenFirstOfTwo() {
        first = dir + "\\First.wav";
        second = dir + "\\Second.wav";
        for (const std::string& f : {first, second})
            WriteSilentSecond(f);
        Load(kLangEnglish);
        OpenDictation();
        vle.CurrentSoundFile = first;
    }
    std::string first, second;
    // A dictation of one silent second at path.
    static void WriteSilentSecond(const std::string& path) {
        vl::test::WriteAll(path, vl::test::PcmWave(vl::test::Samples16(11025, [](size_t) { return 0; })));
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
    // The pointer drags the dictation out by its drag image, to the other
    // program's window (the pointer may have followed the keypad meanwhile).
    void DragOut() {
        SetCursorPos(400, 400);
        HWND image = window->Control(ctl::btnAudio0 + img::Drag);
        for (int i = 0; i < 8; ++i) SendMessageA(image, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(4 + i, 4));
    }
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

// A key held while a command runs is carried out after it as a verb, and
// stays one in the menu it opens: Alt+Space opens the system menu, and a
// click meanwhile waits for the menu to close (before, it ran inside it).
TEST_F(VerbQueueTest, AHeldKeyCarriedOutLaterIsAVerbAlsoInTheMenuItOpens) {
    Load(kLangEnglish);
    OpenDictation();
    HWND wnd = window->Handle();
    bool menuOpened = false;
    std::string duringTheMenu = "(no menu)";
    InsideCommand inside;
    g_onMenuLoop = [&] {
        menuOpened = true;
        PostClick(pad::ToBeginning);
        inside.Post([&] {  // runs in the menu's loop, after the click
            duringTheMenu = kernel.Commands();
            EndMenu();
        });
    };
    HHOOK hook = SetWindowsHookExA(WH_CALLWNDPROC, WatchMenuLoop, nullptr, GetCurrentThreadId());
    const LPARAM altSpace = 1 | (0x39 << 16) | (1 << 29);
    PostMessageA(wnd, WM_SYSKEYDOWN, VK_SPACE, altSpace);
    kernel.SetPumping(1);
    Click(pad::ToBeginning);
    kernel.SetPumping(0);
    EXPECT_EQ(kernel.Commands(), "20 7");
    PumpUntil([&] { return kernel.Commands() == "20 7 20 7"; });
    UnhookWindowsHookEx(hook);
    g_onMenuLoop = nullptr;
    ASSERT_TRUE(menuOpened) << "the held Alt+Space opened no menu";
    EXPECT_EQ(duringTheMenu, "20 7") << "the click ran inside the menu the held key opened";
    EXPECT_EQ(kernel.Commands(), "20 7 20 7") << "the click was not carried out after the menu";
    EXPECT_EQ(kernel.Refused(), "");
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
    {
        OtherProgram other;
        ASSERT_TRUE(other.registered);
        ListTarget& target = other.target;
        WriteSilentSecond(dir + "\\x.wav");
        Load(kLangEnglish);
        OpenDictation();

        InsideCommand inside;
        inside.Post([&] { DragOut(); });
        kernel.SetPumping(1);
        Click(pad::ToBeginning);
        kernel.SetPumping(0);
        EXPECT_EQ(target.dropsInsideACommand, 0) << "the drag ran inside the kernel's command";
        EXPECT_EQ(target.drops, 0) << "a drag started from the moves made during the command";
        EXPECT_EQ(kernel.Commands(), "20 7");

        DragOut();
        EXPECT_TRUE(PumpUntil([&] { return target.drops > 0; })) << "the moves after the command started no drag";
        EXPECT_EQ(target.dropsInsideACommand, 0);
        EXPECT_EQ(kernel.Refused(), "");
        const std::string sent = " " + kernel.Commands() + " ";
        EXPECT_NE(sent.find(" 258 "), std::string::npos) << "the dictation was not closed for the target:" << sent;
    }
    OleUninitialize();
}

// A quit (-q: the close request) that arrives while the dictation is dragged
// out waits for the drop: nothing reaches the kernel during the drag, the
// target is handed nothing the kernel could not close first, and after the
// drop the dictation is closed once and the recorder ends. The drag's end
// opens no dictation again (before, the quit closed it inside the drag, and
// the drop took the missing file for one gone away and opened the folder's
// first dictation, which stayed open as the process ended).
TEST_F(VerbQueueTest, ACloseDuringADragOutIsCarriedOutAfterTheDropAndOpensNothing) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        OtherProgram other;
        ASSERT_TRUE(other.registered);
        WriteSilentSecond(dir + "\\x.wav");
        Load(kLangEnglish);
        OpenDictation();
        HWND wnd = window->Handle();
        std::string atDrop = "(no drop)";
        other.target.onDrop = [&] { atDrop = kernel.Commands(); };
        PostMessageA(wnd, WM_CLOSE, 0, 0);  // taken from the drag's own loop
        DragOut();
        ASSERT_TRUE(PumpUntil([&] { return !IsWindow(wnd); })) << "the close was not carried out";
        EXPECT_EQ(other.target.drops, 1);
        EXPECT_EQ(atDrop, "") << "the kernel was sent commands during the drag";
        const std::string sent = " " + kernel.Commands() + " ";
        EXPECT_NE(sent.find(" 258 "), std::string::npos) << "the dictation was not closed:" << sent;
        EXPECT_EQ(sent.find(" 258 "), sent.rfind(" 258 ")) << "closed twice:" << sent;
        for (int opening : {kc::RecorderDevice, kc::SetBackupFile, kc::OpenSoundfile})
            EXPECT_EQ(IndexOf(opening), -1) << "a dictation was opened after the close:" << sent;
        EXPECT_EQ(kernel.Refused(), "");
        EXPECT_TRUE(vle.CurrentSoundFile.empty());
    }
    OleUninitialize();
}

// The message link's LoadFile arriving during the drag waits for the drop:
// the target gets the dictation the drag started with, and the file asked
// for is opened after it (before, it was opened inside the drag, and the
// target was handed the other dictation).
TEST_F(VerbQueueTest, ALoadFileDuringADragOutWaitsAndTheTargetGetsTheDraggedDictation) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    {
        OtherProgram other;
        ASSERT_TRUE(other.registered);
        OpenFirstOfTwo();
        InsideCommand inside;  // its step runs in the drag's loop
        inside.Post([&] { window->Verbs().Run([&] { window->DragDrop().VLSrv_LoadFile(second); }); });
        DragOut();
        ASSERT_TRUE(PumpUntil([&] { return other.target.drops > 0 && vle.CurrentSoundFile == second; }))
            << "the file asked for was not opened after the drag: " << vle.CurrentSoundFile;
        EXPECT_EQ(other.target.file, first) << "the target was handed another dictation than the one dragged";
        EXPECT_EQ(kernel.Refused(), "");
    }
    OleUninitialize();
}

// The timers' boxes are verbs: what arrives while one is up waits for it.
// A quit then (here during the box that tells of a take the full disk
// stopped) is carried out once the box is answered; before, it destroyed
// the window under the box.
TEST_F(VerbQueueTest, AQuitWhileATimersBoxIsUpWaitsForTheBox) {
    Load(kLangEnglish);
    OpenDictation();
    kernel.SetState(rsRecording);
    tmrPosCheck_Timer();  // a take runs
    kernel.SetState(rsDiskFull);
    HWND wnd = window->Handle();
    bool boxShown = false, windowUnderTheBox = false;
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    InsideCommand inside;  // its step runs in the box's loop, after the close request
    inside.Post([&] {
        HWND box = vltest::ThreadBox();
        boxShown = box != nullptr;
        windowUnderTheBox = IsWindow(wnd) != FALSE;
        if (box) PostMessageA(box, WM_COMMAND, IDOK, 0);
    });
    SendMessageA(wnd, WM_TIMER, tmrPosCheck.Id(), 0);
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(windowUnderTheBox) << "the quit ran inside the box";
    ASSERT_TRUE(PumpUntil([&] { return !IsWindow(wnd); })) << "the close was not carried out";
    const std::string sent = " " + kernel.Commands() + " ";
    EXPECT_NE(sent.find(" 258 "), std::string::npos) << "the dictation was not closed:" << sent;
    EXPECT_EQ(kernel.Refused(), "");
}

// While the delete question is up (a verb that waits for the user), the
// position timer shows the position but pauses neither the playback that
// reached the end nor the take that reached the record limit inside the
// verb; the tick after the question does. The pointer's moves over the tray
// icon meanwhile leave nothing waiting.
TEST_F(VerbQueueTest, WhileTheDeleteQuestionIsUpTheTimerAndTheTrayIconRunNothing) {
    struct Case {
        const char* name;
        int32_t state;
        double seconds;  // the dictation's length, the position at its end
    } cases[] = {{"playing at the end", rsPlaying, 10}, {"recording at the limit of 900 s", rsRecording, 900}};
    Load(kLangEnglish);
    HWND wnd = window->Handle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDictation();
        kernel.SetFile(1, c.seconds, 1, 11025);
        kernel.SetPosition(c.seconds * 1000);
        kernel.SetState(c.state);
        std::string duringTheQuestion = "(no question)";
        bool trayMovesWait = true;
        InsideCommand inside;  // its step runs in the question's loop
        inside.Post([&] {
            SendMessageA(wnd, WM_TIMER, tmrPosCheck.Id(), 0);
            duringTheQuestion = kernel.Commands();
            for (int i = 0; i < 50; ++i) SendMessageA(wnd, kTrayCallbackMessage, 0, WM_MOUSEMOVE);
            trayMovesWait = window->Verbs().Waiting();
            if (HWND box = vltest::ThreadBox()) PostMessageA(box, WM_COMMAND, IDNO, 0);
        });
        Click(pad::Delete);
        EXPECT_EQ(duringTheQuestion, "") << "the timer paused inside the delete";
        EXPECT_FALSE(trayMovesWait) << "the pointer's moves over the tray icon wait as verbs";
        EXPECT_EQ(kernel.Commands(), "");
        SendMessageA(wnd, WM_TIMER, tmrPosCheck.Id(), 0);
        EXPECT_EQ(kernel.Commands(), "3") << "the tick after the question did not pause";
        EXPECT_EQ(vle.CurrentSoundFile, dir + "\\x.wav");
        Pump(50);
    }
}

// The dictation folder window's OK closes the dictation: a verb, carried
// out after the kernel command that runs when it is pressed (before, its
// close reached the busy kernel, and the dictation stayed open in the old
// folder).
TEST_F(VerbQueueTest, TheFolderWindowsOkDuringACommandClosesTheDictationAfterIt) {
    const std::string chosen = dir + "\\Neu";
    CreateDirectoryA(chosen.c_str(), nullptr);
    Load(kLangEnglish);
    OpenDictation();
    window->OptionsCommand();
    frmOptions* panel = window->Options();
    ASSERT_TRUE(panel && panel->Loaded());
    panel->OnMenu(OptEntry::mnuNetwork);
    frmNetwork* folders = panel->FolderDialog();
    ASSERT_NE(folders, nullptr);
    ASSERT_TRUE(folders->PointFolderListAt(chosen));
    HWND dialog = folders->Handle();
    InsideCommand inside;
    inside.Post([&] {
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(frmNetwork::kOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, frmNetwork::kOK)));
    });
    kernel.SetPumping(1);
    Click(pad::ToBeginning);
    kernel.SetPumping(0);
    EXPECT_EQ(kernel.Commands(), "20 7") << "the folder's OK ran inside the command";
    ASSERT_TRUE(PumpUntil([&] { return vle.CurrentSoundFile.empty(); })) << "the dictation was not closed";
    EXPECT_GT(IndexOf(kc::CloseSoundfile), IndexOf(kc::GotoAudioPos)) << kernel.Commands();
    EXPECT_EQ(ReadKey(ini::NetworkDrive), chosen);
    EXPECT_EQ(kernel.Refused(), "");
    RemoveDirectoryA(chosen.c_str());
}

// A close while Next waits for the kernel: Next goes no further (the next
// dictation is not opened), the dictation is closed whole, and the recorder
// ends.
TEST_F(VerbQueueTest, ACloseDuringNextEndsTheRecorderWithoutOpeningTheNextDictation) {
    OpenFirstOfTwo();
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
