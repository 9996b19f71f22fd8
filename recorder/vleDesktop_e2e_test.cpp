// The recorder beside another program, as a user meets it: VLPC.exe runs
// with the real kernel, the OLE helper and the messaging server registered,
// and this test process plays the other program. Its window "Brief an
// Müller - Editor" names the next dictation and is kept below the recorder
// only while "stay on top" is chosen; files are dragged in with a real OLE
// drag from this process (SendInput moves the pointer), the dictation is
// dragged out into this process's drop target, and a messaging client's
// "loadfile:" opens a file.
#include "olehelper/testing/TestDataObject.h"
#include "recorder/testing/ProgramFixture.h"
#include "recorder/testing/TestDropSource.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <gtest/gtest.h>
#include <ole2.h>
#include <shellapi.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

using namespace vlpc;
using namespace vltest;

// Registers an in-process server of the build for the test's life.
class Registered {
public:
    explicit Registered(const char* dll) {
        module_ = LoadLibraryA((ProgramFolder() + "\\" + dll).c_str());
        ok_ = module_ && Call("DllRegisterServer");
    }
    ~Registered() {
        if (module_) {
            Call("DllUnregisterServer");
            FreeLibrary(module_);
        }
    }
    bool ok() const { return ok_; }

private:
    bool Call(const char* name) {
        using Proc = HRESULT(WINAPI*)();
        auto p = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
        return p && SUCCEEDED(p());
    }
    HMODULE module_ = nullptr;
    bool ok_ = false;
};

// Pointer input as the user makes it.
void MoveTo(int x, int y) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = static_cast<LONG>(x * 65535.0 / (GetSystemMetrics(SM_CXSCREEN) - 1) + 0.5);
    in.mi.dy = static_cast<LONG>(y * 65535.0 / (GetSystemMetrics(SM_CYSCREEN) - 1) + 0.5);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof in);
}
void Button(bool down) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof in);
}
// Whether two screen points are one (the display's mapping may round by a pixel).
bool Near(LONG x, LONG y, POINT p) { return std::abs(x - p.x) <= 1 && std::abs(y - p.y) <= 1; }
bool PointerAt(POINT p) {
    POINT c;
    return GetCursorPos(&c) && Near(c.x, c.y, p);
}

// The passes of a drag that saw the pointer at one point, one after
// another. A drag's loop asks the window under the pointer on every pass,
// moved or not; a pass that saw it elsewhere (Wine may still hand on an
// older pointer event) starts the count again.
class PassWatch {
public:
    void Watch(POINT p) {
        passes_ = -1;
        x_ = p.x;
        y_ = p.y;
        passes_ = 0;
    }
    void Saw(LONG x, LONG y) {
        if (passes_ < 0) return;
        if (Near(x, y, {x_, y_}))
            ++passes_;
        else
            passes_ = 0;
    }
    // Waits until n passes in a row saw the pointer at the watched point.
    bool Await(int n) { return WaitFor([&] { return passes_ >= n; }, 10000); }

private:
    std::atomic<LONG> x_{0}, y_{0};
    std::atomic<int> passes_{-1};
};
PassWatch g_sourcePasses;  // the drag of this process, told by its source's feedback
PassWatch g_targetPasses;  // the recorder's drag over the target of this process

// Moves the pointer to p and waits until it is there; with a watch, until
// the drag has also seen it there.
bool PointTo(POINT p, PassWatch* watch = nullptr) {
    if (watch) watch->Watch(p);
    MoveTo(p.x, p.y);
    return WaitFor([&] { return PointerAt(p); }, 5000) && (!watch || watch->Await(1));
}
// The pointer in steps from one point to another, each step taken before the next.
bool Glide(POINT from, POINT to, int steps, PassWatch* watch = nullptr) {
    for (int i = 1; i <= steps; ++i)
        if (!PointTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps}, watch))
            return false;
    return true;
}
POINT CentreOf(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The other program's window: a title, and a drop target that records the
// file list it receives.
std::string g_dropped;
int g_drops = 0;
std::atomic<int> g_overs{0};  // the pointer seen over the target during a drag

class ListTarget final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL pt, DWORD* effect) override {
        return DragOver(0, pt, effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL pt, DWORD* effect) override {
        g_targetPasses.Saw(pt.x, pt.y);
        ++g_overs;
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM m{};
        *effect = DROPEFFECT_NONE;
        if (SUCCEEDED(data->GetData(&f, &m))) {
            char path[MAX_PATH * 2] = {};
            DragQueryFileA(static_cast<HDROP>(m.hGlobal), 0, path, sizeof path);
            g_dropped = path;
            ++g_drops;
            ReleaseStgMedium(&m);
            *effect = DROPEFFECT_COPY;
        }
        return S_OK;
    }
};

class DragSourceOfTest final : public vltest::TestDropSource {
public:
    // The drag's every pass ends here, after the window under the pointer answered.
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override {
        POINT p;
        if (GetCursorPos(&p)) g_sourcePasses.Saw(p.x, p.y);
        return DRAGDROP_S_USEDEFAULTCURSORS;
    }
};

// A drag this process starts from the editor window. It offers copy and
// move, as a file manager or an editor does.
IDataObject* g_dragData = nullptr;
std::atomic<bool> g_dragStarted{false}, g_dragDone{false};
DWORD g_dragEffect = DROPEFFECT_NONE;

LRESULT CALLBACK EditorProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN && g_dragData) {
        g_dragStarted = true;
        DragSourceOfTest source;
        DWORD effect = DROPEFFECT_NONE;
        HRESULT hr = DoDragDrop(g_dragData, &source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
        g_dragEffect = hr == DRAGDROP_S_DROP ? effect : DROPEFFECT_NONE;
        g_dragDone = true;
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

HWND MakeEditor(const char* title, int x, int y, int w, int h) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = EditorProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "VLEditorOfTheTest";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, w, h, nullptr,
                           nullptr, wc.hInstance, nullptr);
}

// A short PCM WAV file.
void WriteWav(const std::string& path, int samples) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4);
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(11025);
    u32(22050);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(samples * 2);
    for (int i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i % 50) * 300));
}

using vl::test::ReadText;

class DesktopTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(ole_ = SUCCEEDED(OleInitialize(nullptr)));
        outside = folder + "\\outside";
        CreateDirectoryA(outside.c_str(), nullptr);
        g_dropped.clear();
        g_drops = 0;
        g_overs = 0;
    }
    void TearDown() override {
        if (editor) {
            RevokeDragDrop(editor);
            DestroyWindow(editor);
        }
        ProgramTest::TearDown();
        if (ole_) OleUninitialize();
    }
    // Starts the recorder and waits until its start command made a new
    // dictation ready and has ended (it brings the recorder to the front
    // last): a message sent once the record key is enabled is answered only
    // after it.
    HWND StartRecorder(PROCESS_INFORMATION& pi, int x, int y) {
        pi = Start("");
        HWND main = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (main = MainWindowOf(pi.dwProcessId)) != nullptr; }, 60000));
        if (!main) return nullptr;
        SetWindowPos(main, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(main, ctl::btnAud0)) != FALSE; }, 30000));
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer), 0)
            << "the recorder did not answer after its start";
        return main;
    }
    DWORD ProcessOf(HWND w) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        return pid;
    }
    // Whose window the user sees at a point of the screen.
    DWORD OnTopAt(POINT p) { return ProcessOf(WindowFromPoint(p)); }
    std::string Ini(const char* key) {
        char buf[256] = {};
        GetPrivateProfileStringA("VLE", key, "", buf, sizeof buf, kIni);
        return buf;
    }
    // Drags a data object of this process from `from` (on the editor) onto
    // `to` with the real OLE drag: the editor starts it on the press, as
    // programs do. Each step waits for the programs to take the last one:
    // the pointer stands where it was sent, the drag has begun and seen
    // every step, and two passes in a row saw it at the drop point; then the
    // button goes up and the drag ends.
    DWORD DragIn(IDataObject* data, POINT from, POINT to) {
        SetForegroundWindow(editor);
        WaitFor([&] { return GetForegroundWindow() == editor; }, 5000);
        g_dragData = data;
        g_dragStarted = false;
        g_dragDone = false;
        g_dragEffect = DROPEFFECT_NONE;
        const char* stuck = nullptr;  // the step the programs did not take
        std::thread mover([&] {
            if (!PointTo(from)) stuck = "the pointer did not reach the editor";
            g_sourcePasses.Watch(from);
            Button(true);
            if (!stuck && !(WaitFor([] { return g_dragStarted.load(); }, 10000) && g_sourcePasses.Await(2)))
                stuck = "the drag did not begin";
            if (!stuck && !Glide(from, to, 12, &g_sourcePasses)) stuck = "the drag did not follow the pointer";
            if (!stuck && !g_sourcePasses.Await(2)) stuck = "the drag did not stay at the drop point";
            Button(false);
        });
        bool done = WaitFor([] { return g_dragDone.load(); }, 30000);
        mover.join();
        EXPECT_TRUE(stuck == nullptr) << stuck;
        EXPECT_TRUE(done) << "the drag did not end";
        g_dragData = nullptr;
        return g_dragEffect;
    }
    // The other program's window of the drag tests: away from the windows
    // other tests show on the same display, and above them.
    HWND MakeDragWindow(const char* title) {
        HWND w = MakeEditor(title, 900, 700, 300, 200);
        SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return w;
    }
    // The recorder of the drag tests, away from other tests' windows; stay
    // on top keeps it above them.
    static constexpr int kRecorderX = 900, kRecorderY = 80;

    // A message box the recorder shows: its text; the box is closed.
    std::string TakeBox(DWORD pid) {
        HWND box = nullptr;
        if (!WaitFor([&] { return (box = DialogOf(pid)) != nullptr; }, 20000)) return "";
        std::string text = DialogText(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        WaitFor([&] { return !IsWindow(box); }, 10000);
        return text;
    }

    std::string Listing() {
        std::string all;
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dict + "\\*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return all;
        do all += std::string(fd.cFileName) + "\n";
        while (FindNextFileA(h, &fd));
        FindClose(h);
        return all;
    }

    bool ole_ = false;
    std::string outside;
    HWND editor = nullptr;
};

TEST_F(DesktopTest, TheEditorInFrontNamesTheDictationAndStaysBelowOnlyWithStayOnTop) {
    Write("Trigger", "-");
    Write("HitSequence", "L");
    Write("SOT", "1");
    PROCESS_INFORMATION pi;
    HWND main = StartRecorder(pi, 300, 300);
    ASSERT_NE(main, nullptr);
    POINT middle = CentreOf(main);
    // The editor opens over the recorder and becomes the active window.
    editor = MakeEditor("Brief an Müller - Editor", 200, 200, 600, 400);
    SetForegroundWindow(editor);
    HWND name = GetDlgItem(main, ctl::txtPOName);
    EXPECT_TRUE(WaitFor([&] { return Text(name) == "Brief an Müller"; }, 5000)) << Text(name);
    EXPECT_TRUE(WaitFor([&] { return OnTopAt(middle) == pi.dwProcessId; }, 5000)) << "the editor covers the recorder";
    Shot(main, "desktop-stay-on-top.png");

    // Stay on top switched off: the editor brought to the front stays there.
    PostMessageA(main, WM_COMMAND, ctl::menuBase + static_cast<int>(vlpc::Menu::mnuStayOnTop), 0);
    ASSERT_TRUE(WaitFor([&] { return Ini("SOT") == "0"; }, 5000));
    SetWindowPos(editor, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(editor);
    ASSERT_TRUE(WaitFor([&] { return GetForegroundWindow() == editor; }, 5000));
    // Two passes of the follower with the editor in front, each seen by the
    // title it takes; a pass would lift the recorder before it reads the title.
    for (const char* title : {"Brief an Schmidt - Editor", "Brief an Müller - Editor"}) {
        SetWindowTextA(editor, title);
        const std::string proposed = std::string(title).substr(0, std::string(title).find(" - "));
        EXPECT_TRUE(WaitFor([&] { return Text(name) == proposed; }, 5000)) << Text(name);
    }
    EXPECT_EQ(OnTopAt(middle), GetCurrentProcessId());

    // The record key takes the proposed name.
    Space(main);
    const std::string wav = dict + "\\Brief an Müller.wav";
    EXPECT_TRUE(WaitFor([&] { return FileSize(wav) > 0; }, 20000)) << wav << "\n" << Listing();
    Space(main);
}

// Every drag offers copy and move: the recorder answers copy for what it
// took (the source keeps its original) and none for what it refused.
TEST_F(DesktopTest, FilesAndAttachmentsDraggedInAreCopiedUnderAFreeNameAndMp3IsRefused) {
    Registered helper("OleGlue32.dll");
    Write("SOT", "1");
    Write("MTRACK", "0");  // the recorder leaves the pointer where the drag puts it
    ASSERT_TRUE(helper.ok());
    PROCESS_INFORMATION pi;
    HWND main = StartRecorder(pi, kRecorderX, kRecorderY);
    ASSERT_NE(main, nullptr);
    editor = MakeDragWindow("Explorer");
    POINT from = CentreOf(editor), to = CentreOf(GetDlgItem(main, ctl::lblPos));

    const std::string source = outside + "\\Brief.wav";
    WriteWav(source, 22050);
    const std::string original = ReadText(source);
    olehelper::testing::TestDataObject* data = olehelper::testing::TestDataObject::Create();
    data->SetDropFiles({source});
    EXPECT_EQ(DragIn(data, from, to), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_TRUE(WaitFor([&] { return Text(GetDlgItem(main, ctl::txtPOName)) == "Brief"; }, 10000));
    EXPECT_TRUE(ReadText(dict + "\\Brief.wav") == original);

    // The same name again: the dictation in the folder stays, the new one is Brief_2.
    EXPECT_EQ(DragIn(data, from, to), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_TRUE(WaitFor([&] { return Text(GetDlgItem(main, ctl::txtPOName)) == "Brief_2"; }, 10000));
    EXPECT_TRUE(ReadText(dict + "\\Brief_2.wav") == original);
    EXPECT_GE(FileSize(dict + "\\Brief.wav"), static_cast<long long>(original.size()));
    data->Release();

    // A mail attachment (a virtual file) is saved into the folder and opened.
    olehelper::testing::TestDataObject* mail = olehelper::testing::TestDataObject::Create();
    mail->SetVirtualFiles({{"Anhang.wav", original}});
    EXPECT_EQ(DragIn(mail, from, to), static_cast<DWORD>(DROPEFFECT_COPY));
    mail->Release();
    EXPECT_TRUE(WaitFor([&] { return Text(GetDlgItem(main, ctl::txtPOName)) == "Anhang"; }, 10000));
    EXPECT_TRUE(ReadText(dict + "\\Anhang.wav") == original);

    // A path dragged as text from an editor: opened where it is.
    olehelper::testing::TestDataObject* text = olehelper::testing::TestDataObject::Create();
    text->SetText(source);
    EXPECT_EQ(DragIn(text, from, to), static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_TRUE(WaitFor([&] { return Text(GetDlgItem(main, ctl::txtPOName)) == "Brief"; }, 10000));
    text->SetText("   ");  // nothing to take
    EXPECT_EQ(DragIn(text, from, to), static_cast<DWORD>(DROPEFFECT_NONE));
    text->Release();
    EXPECT_TRUE(ReadText(source) == original);

    // Anything but a WAV file: the warning, and no dictation open.
    const std::string mp3 = outside + "\\song.mp3";
    std::ofstream(mp3, std::ios::binary) << "ID3 not a dictation";
    olehelper::testing::TestDataObject* song = olehelper::testing::TestDataObject::Create();
    song->SetDropFiles({mp3});
    std::string warning;
    std::thread box([&] { warning = TakeBox(pi.dwProcessId); });
    EXPECT_EQ(DragIn(song, from, to), static_cast<DWORD>(DROPEFFECT_NONE));
    box.join();
    song->Release();
    EXPECT_NE(warning.find("not supported"), std::string::npos) << warning;
    HWND nameField = GetDlgItem(main, ctl::txtPOName);
    EXPECT_TRUE(WaitFor([&] { return Text(nameField) == "name" && !IsWindowEnabled(nameField); }, 10000))
        << "a dictation is open: " << Text(nameField);
    // The dictation that was open (the WAV file opened where it lies) is
    // closed as any dictation is: its sound as it was, and the empty marker
    // block that a close gives a file without one.
    EXPECT_TRUE(ReadText(source) == original + "MARKER  " + std::string(800, '\0')) << FileSize(source);
}

TEST_F(DesktopTest, TheDictationIsDraggedOutAsItsVideoAndAClientsLoadFileOpensAFile) {
    Registered helper("OleGlue32.dll");
    Registered server("VLEServer.dll");
    Write("SOT", "1");
    Write("MTRACK", "0");
    ASSERT_TRUE(helper.ok());
    ASSERT_TRUE(server.ok());
    PROCESS_INFORMATION pi;
    HWND main = StartRecorder(pi, kRecorderX, kRecorderY);
    ASSERT_NE(main, nullptr);
    // A short take: E2E001.
    Space(main);
    const std::string wav = dict + "\\E2E001.wav";
    ASSERT_TRUE(WaitFor([&] { return FileSize(wav) > 4000; }, 20000));
    Space(main);
    HWND dragImage = GetDlgItem(main, ctl::btnAudio0 + img::Drag);
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(dragImage) && IsWindowEnabled(dragImage); }, 10000))
        << IsWindowVisible(dragImage) << IsWindowEnabled(dragImage);
    std::ofstream(dict + "\\E2E001.avi", std::ios::binary) << "RIFF....AVI ";

    editor = MakeDragWindow("Brief an Müller - Editor");
    ListTarget target;
    ASSERT_EQ(RegisterDragDrop(editor, &target), S_OK);
    POINT from = CentreOf(dragImage), to = CentreOf(editor);
    // Each step waits for the programs to take the last one: the pointer
    // stands on the image, the recorder's drag has begun (its thread's
    // capture moved from the image to the drag), this window's target has
    // seen the pointer at the drop point.
    const DWORD recorderThread = GetWindowThreadProcessId(main, nullptr);
    auto captureOf = [&] {
        GUITHREADINFO gi{};
        gi.cbSize = sizeof gi;
        return GetGUIThreadInfo(recorderThread, &gi) ? gi.hwndCapture : nullptr;
    };
    auto dragRuns = [&] { return captureOf() && captureOf() != dragImage; };
    std::atomic<bool> started{false}, glided{false}, seen{false};
    std::thread mover([&] {
        PointTo(from);
        Button(true);
        WaitFor([&] { return captureOf() == dragImage; }, 10000);  // the press is on the image
        // Moves on the image start the drag: one at a time, each given the
        // time to start it.
        for (DWORD t0 = GetTickCount(), i = 1; !dragRuns() && GetTickCount() - t0 < 10000; ++i) {
            PointTo({from.x + static_cast<LONG>(i % 2), from.y + 1});
            WaitFor(dragRuns, 200);
        }
        started = dragRuns();
        glided = Glide(from, to, 12);
        g_targetPasses.Watch(to);
        seen = g_targetPasses.Await(2);
        Button(false);
    });
    EXPECT_TRUE(WaitFor([] { return g_drops > 0; }, 30000))
        << "nothing was dropped; the pointer was seen over the target " << g_overs << " times";
    mover.join();
    EXPECT_TRUE(started) << "the recorder's drag did not begin";
    EXPECT_TRUE(glided) << "the pointer did not follow the glide";
    EXPECT_TRUE(seen) << "the target did not see the pointer at the drop point";
    EXPECT_EQ(g_dropped, dict + "\\E2E001.avi");
    // The recorder has the dictation open again.
    EXPECT_TRUE(WaitFor([&] { return Text(GetDlgItem(main, ctl::txtPOName)) == "E2E001"; }, 10000));

    // A messaging client asks for a file: the published server window takes "loadfile:".
    const std::string other = outside + "\\Anruf.wav";
    WriteWav(other, 11025);
    HWND serverBox = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (serverBox = reinterpret_cast<HWND>(std::strtoul(Ini("ServerHWND").c_str(), nullptr, 10))) && IsWindow(serverBox); }, 10000));
    std::string message = "loadfile:" + other + "###GUI:A";
    SendMessageTimeoutA(serverBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(message.c_str()), SMTO_ABORTIFHUNG, 5000,
                        nullptr);
    EXPECT_TRUE(WaitFor([&] { return Text(GetDlgItem(main, ctl::txtPOName)) == "Anruf"; }, 10000));
}

}  // namespace
