// The recorder program as the user starts it: VLPC.exe with the real sound
// kernel beside it and its settings in the prefix-wide verolan.ini. The
// space key records, pauses and plays; a second start hands its file to the
// window the settings key IPC names and ends; "-q" ends the running one.
#include "recorder/ApiSupport.h"
#include "recorder/modText.h"
#include "recorder/testing/ScreenShot.h"
#include "recorder/vleWindow.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vlpc;

constexpr const char* kIni = "verolan.ini";  // the program's own place: the Windows folder
const char* const kKeys[] = {"NetworkDrive", "IPC", "Counter", "BKZ", "H1", "W1", "SOT", "WCSS", "Boost", "VOS"};

std::string g_handedOver;
int g_handOvers = 0;

LRESULT CALLBACK IpcTargetProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT) {
        g_handedOver = reinterpret_cast<const char*>(lp);
        ++g_handOvers;
        return TRUE;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

std::string Cwd() {
    char buf[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof buf, buf);
    return buf;
}

void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Waits for a condition while this thread's windows keep answering.
bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    return true;
}

bool WaitForExit(HANDLE process, DWORD ms) {
    return WaitFor([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, ms);
}

struct Found {
    DWORD pid;
    HWND wnd;
};

BOOL CALLBACK FindMain(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == f->pid && std::string(cls) == kRecorderWindowClass && IsWindowVisible(w)) {
        f->wnd = w;
        return FALSE;
    }
    return TRUE;
}

HWND MainWindowOf(DWORD pid) {
    Found f{pid, nullptr};
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&f));
    return f.wnd;
}

BOOL CALLBACK FindDialog(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    char cls[64] = {};
    GetClassNameA(w, cls, sizeof cls);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == f->pid && std::string(cls) == "#32770" && IsWindowVisible(w)) {
        f->wnd = w;
        return FALSE;
    }
    return TRUE;
}

// A message box that the process shows.
HWND DialogOf(DWORD pid) {
    Found f{pid, nullptr};
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&f));
    return f.wnd;
}

BOOL CALLBACK AppendText(HWND w, LPARAM lp) {
    char buf[1024] = {};
    GetWindowTextA(w, buf, sizeof buf);
    *reinterpret_cast<std::string*>(lp) += std::string(buf) + "\n";
    return TRUE;
}

// The texts of a dialog's controls, one a line.
std::string DialogText(HWND dialog) {
    std::string all;
    EnumChildWindows(dialog, AppendText, reinterpret_cast<LPARAM>(&all));
    return all;
}

std::string Text(HWND w) {
    char buf[256] = {};
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buf;
}

long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return -1;
    return (static_cast<long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = Cwd();
        dict = folder + "\\dict";
        CreateDirectoryA(dict.c_str(), nullptr);
        ClearDict();
        for (const char* k : kKeys) {
            char buf[512] = {};
            GetPrivateProfileStringA("VLE", k, "\x01", buf, sizeof buf, kIni);
            saved.emplace_back(k, buf);
        }
        WNDCLASSA wc{};
        wc.lpfnWndProc = IpcTargetProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VLPCHandOverTarget";
        RegisterClassA(&wc);
        target = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
        Write("NetworkDrive", dict);
        Write("BKZ", "E2E");
        Write("Counter", "0");
        Write("Boost", nullptr);
        Write("VOS", "0");  // no voice activation: the silent test device records all the same
        char hex[16];
        std::snprintf(hex, sizeof hex, "%lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(target)));
        Write("IPC", hex);
        g_handedOver.clear();
        g_handOvers = 0;
        shots = folder + "\\";
    }
    void TearDown() override {
        for (PROCESS_INFORMATION& p : started) {
            if (WaitForSingleObject(p.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(p.hProcess, 1);
            CloseHandle(p.hProcess);
            CloseHandle(p.hThread);
        }
        if (target) DestroyWindow(target);
        for (auto& [k, v] : saved) Write(k.c_str(), v == "\x01" ? nullptr : v.c_str());
        ClearDict();
    }
    void Write(const char* key, const std::string& value) { Write(key, value.c_str()); }
    void Write(const char* key, const char* value) { WritePrivateProfileStringA("VLE", key, value, kIni); }
    void ClearDict() {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dict + "\\*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return;
        do DeleteFileA((dict + "\\" + fd.cFileName).c_str());
        while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    PROCESS_INFORMATION Start(const std::string& args) {
        std::string exe = ProgramFolder() + "\\VLPC.exe";
        std::string line = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        EXPECT_TRUE(CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
            << exe;
        started.push_back(pi);
        return pi;
    }
    // The colour at the display's top-left corner, as the screen shows it.
    COLORREF DisplayColour(HWND main) {
        RECT r;
        GetWindowRect(GetDlgItem(main, ctl::lblPos), &r);
        r.left += 2;
        r.top += 2;
        r.right = r.left + 1;
        r.bottom = r.top + 1;
        return vltest::CaptureScreenRect(r).At(0, 0);
    }
    void Shot(HWND main, const char* name) { vltest::WritePng(vltest::CaptureWindow(main), shots + name); }
    // Keys go where the recorder's focus is, as typed keys would.
    void Key(HWND main, UINT msg, WPARAM wp, LPARAM lp) {
        GUITHREADINFO gi{};
        gi.cbSize = sizeof gi;
        HWND to = main;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &gi) && gi.hwndFocus) to = gi.hwndFocus;
        PostMessageA(to, msg, wp, lp);
    }
    void Space(HWND main) {
        Key(main, WM_KEYDOWN, VK_SPACE, 1);
        Key(main, WM_KEYUP, VK_SPACE, 0xC0000001);
    }

    std::string folder, dict, shots;
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<PROCESS_INFORMATION> started;
    HWND target = nullptr;
};

TEST_F(ProgramTest, RecordPausePlayHandOverAndQuit) {
    PROCESS_INFORMATION first = Start("");
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(first.dwProcessId)) != nullptr; }, 60000))
        << "the recorder's window did not appear";
    // Apart from other tests' windows on the same display: the test reads the screen.
    SetWindowPos(main, nullptr, 700, 560, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The start command makes a new dictation ready: the record key is enabled.
    HWND recordKey = GetDlgItem(main, ctl::btnAud0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(recordKey) != FALSE; }, 30000));
    WaitFor([] { return false; }, 300);
    Shot(main, "program-idle.png");

    // Space records: the display turns red and the dictation grows.
    Space(main);
    const std::string wav = dict + "\\E2E001.wav";
    ASSERT_TRUE(WaitFor([&] { return DisplayColour(main) == RGB(240, 0, 0); }, 20000))
        << "display colour " << std::hex << DisplayColour(main);
    ASSERT_TRUE(WaitFor([&] { return FileSize(wav) > 0; }, 20000)) << wav;
    long long before = FileSize(wav);
    EXPECT_TRUE(WaitFor([&] { return FileSize(wav) > before + 4000; }, 20000)) << "the file did not grow";
    WaitFor([] { return false; }, 1500);
    Shot(main, "program-recording.png");

    // Space again (the focus is on the stop key now): the take pauses.
    Space(main);
    ASSERT_TRUE(WaitFor([&] { return DisplayColour(main) != RGB(240, 0, 0); }, 20000));
    HWND pos = GetDlgItem(main, ctl::lblPos1);
    std::string paused;
    ASSERT_TRUE(WaitFor([&] { return !TrimBlanks(paused = Text(pos)).empty(); }, 10000));
    long long afterPause = FileSize(wav);
    WaitFor([] { return false; }, 800);
    Shot(main, "program-paused.png");
    EXPECT_NE(Text(GetDlgItem(main, ctl::lblLen)).find(": 00:"), std::string::npos);  // "Total length: 00:ss"

    // "3" plays: the position moves back before the end and runs.
    Key(main, WM_CHAR, '3', 1);
    EXPECT_TRUE(WaitFor([&] { return Text(pos) != paused; }, 15000)) << "position stayed at " << paused;
    Shot(main, "program-playing.png");
    EXPECT_GE(FileSize(wav), afterPause);

    // A second start with a file hands it to the IPC window and ends.
    PROCESS_INFORMATION second = Start("C:\\Diktate\\Handed Over.WAV");
    ASSERT_TRUE(WaitForExit(second.hProcess, 60000)) << "the second instance did not end";
    EXPECT_EQ(g_handedOver, "c:\\diktate\\handed over.wav");
    EXPECT_EQ(g_handOvers, 1);
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // IPC naming a window that is gone: nothing is sent, the second start still ends.
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(gone)));
    DestroyWindow(gone);
    Write("IPC", hex);
    PROCESS_INFORMATION third = Start("c:\\x\\other.wav");
    // It tells the user which file it could not hand over, then ends.
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = DialogOf(third.dwProcessId)) != nullptr; }, 60000))
        << "no message box about the file";
    EXPECT_NE(DialogText(box).find("c:\\x\\other.wav"), std::string::npos) << DialogText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitForExit(third.hProcess, 60000));
    EXPECT_EQ(g_handOvers, 1);
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // "-q" asks the running recorder to close; it closes the dictation and ends.
    PROCESS_INFORMATION quit = Start("-q");
    ASSERT_TRUE(WaitForExit(quit.hProcess, 60000));
    ASSERT_TRUE(WaitForExit(first.hProcess, 60000)) << "the running recorder did not end";
    DWORD code = 99;
    GetExitCodeProcess(first.hProcess, &code);
    EXPECT_EQ(code, 0u);
    HANDLE f = CreateFileA(wav.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    char head[12] = {};
    DWORD got = 0;
    ReadFile(f, head, sizeof head, &got, nullptr);
    CloseHandle(f);
    EXPECT_EQ(std::string(head, 4), "RIFF");
    EXPECT_EQ(std::string(head + 8, 4), "WAVE");
    EXPECT_GT(FileSize(wav), 1000);
}

}  // namespace
