/*
 * Checks the pure version and language rules against tables of system values, and checks the
 * previous-instance search against a real second process. That process is this same test
 * executable started with kChildFlag. The global g_child is constructed before any test runs; in
 * the child it opens a window of the recorder's class, pumps messages until the window is closed
 * or a minute passes, then exits with code 7 without running a test. The parent finds that window,
 * closes it through ClosePrevInstance and checks the exit code, while its own window of the same
 * class must survive.
 */
#include "recorder/ApiSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace {

using namespace vlpc;

TEST(WindowsVersion, Codes) {
    struct { bool nt; DWORD major, minor; const char* sp; int code; } cases[] = {
        {false, 4, 0, "", 1},     // 95
        {true, 4, 0, "Service Pack 6", 1},  // NT 4.0
        {false, 4, 10, " A ", 2}, // 98 SE
        {false, 4, 10, "", 1},    // 98
        {false, 4, 90, "", 20},   // Me
        {false, 4, 3, "", 0},
        {true, 5, 0, "", 4},      // 2000
        {true, 5, 1, "", 5},      // XP
        {true, 6, 1, "", 5},
        {true, 3, 51, "", 3},     // NT 3.51
    };
    for (auto& c : cases)
        EXPECT_EQ(WindowsVersionCode(c.nt, c.major, c.minor, c.sp), c.code) << c.major << "." << c.minor;
    // The machine running the tests must give a code of 2 or more, that is 98 SE or an NT system,
    // such as 5 on XP or later.
    EXPECT_GE(GetWindowsVersionCode(), 2);
}

TEST(Language, PrimaryLanguageGerman) {
    struct { const char* sLanguage; const char* locale; int before; int flag; } cases[] = {
        {"DEU", "", 0, 49},
        {"deu", "00000409", 0, 49},
        {"", "00000407", 0, 49},      // German (Germany)
        {"", "00000C07", 0, 49},      // German (Austria)
        {"", "00000807", 0, 49},      // German (Switzerland)
        {"", "00000809", 0, 0},       // English (UK)
        {"", "00000409", 0, 0},
        {"", "0000040F", 0, 0},       // Icelandic: has every bit of 0x407, not German
        {"", "00000417", 0, 0},       // Romansh: likewise
        {"ENU", "00000409", 49, 49},  // no German evidence: the flag keeps its value
        {"", "", 49, 0},
    };
    for (auto& c : cases)
        EXPECT_EQ(LanguageFromSettings(c.sLanguage, c.locale, c.before), c.flag) << c.sLanguage << "/" << c.locale;
}

// A second process of this very test program stands in for the other
// instance: it opens a window of the recorder's class and waits to be closed.
const char* kChildFlag = "--recorder-instance-child";

LRESULT CALLBACK ChildProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(w, m, wp, lp);
}

struct ChildRunner {
    ChildRunner() {
        // Outside the child process the constructor does nothing, and the tests run normally.
        if (!strstr(GetCommandLineA(), kChildFlag)) return;
        WNDCLASSA wc{};
        wc.lpfnWndProc = ChildProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kRecorderWindowClass;
        RegisterClassA(&wc);
        CreateWindowA(kRecorderWindowClass, "other instance", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                      wc.hInstance, nullptr);
        MSG msg;
        // A timer with no window posts WM_TIMER to this thread, which breaks the loop after 60
        // seconds.
        SetTimer(nullptr, 0, 60000, nullptr);  // never outlives a lost test
        // Ends on WM_QUIT, which ChildProc posts once the default WM_CLOSE handling has destroyed
        // the window.
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER) break;
            DispatchMessageA(&msg);
        }
        ExitProcess(7);
    }
} g_child;

HWND OwnWindowOf(const char* cls) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    return CreateWindowA(cls, "own", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, wc.hInstance, nullptr);
}

TEST(PreviousInstance, OnlyTheOtherInstanceOfThisProgramIsClosed) {
    // Our own window of the class is never "the other instance".
    HWND own = OwnWindowOf(kRecorderWindowClass);
    ASSERT_TRUE(own);
    // The window has the same class but belongs to this process, so the search must skip it.
    EXPECT_EQ(FindPrevInstanceWindow(), nullptr);
    ClosePrevInstance();
    EXPECT_TRUE(IsWindow(own));

    std::string cmd = "\"" + ProgramPath() + "\" " + kChildFlag;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    HWND found = nullptr;
    // Polls up to 600 times at 50 ms, 30 seconds in all, for the child's window to appear.
    for (int i = 0; i < 600 && !found; ++i) {
        found = FindPrevInstanceWindow();
        if (!found) Sleep(50);
    }
    ASSERT_TRUE(found) << "the other instance's window did not appear";
    DWORD pid = 0;
    GetWindowThreadProcessId(found, &pid);
    EXPECT_EQ(pid, pi.dwProcessId);
    EXPECT_TRUE(PrevInstanceExists());

    ClosePrevInstance();
    // WM_CLOSE destroys the child's window, its loop ends, and it exits with 7.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(code, 7u);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    EXPECT_TRUE(IsWindow(own));  // ours untouched
    DestroyWindow(own);
}

TEST(Helpers, ClassNamesAndFolders) {
    HWND w = OwnWindowOf("VLTestTop");
    HWND child = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 10, 10, w, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetTopWindowClassName(child), "VLTestTop");
    // A value that is not a window gives an empty class name.
    EXPECT_EQ(GetTopWindowClassName(reinterpret_cast<HWND>(0x7ffe)), "");
    DestroyWindow(w);
    EXPECT_FALSE(GetProgramFilesFolder().empty());
    // The folder, a backslash and the rest rebuild the path, so ProgramFolder has no trailing
    // backslash.
    EXPECT_EQ(ProgramFolder() + "\\" + ProgramPath().substr(ProgramFolder().size() + 1), ProgramPath());
}

}  // namespace

TEST(SystemLibraryPath, BareNamesComeFromTheSystemFolderOnly) {
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, sizeof system);
    EXPECT_EQ(vlpc::SystemLibraryPath("rapi.dll"), std::string(system) + "\\rapi.dll");
    // Each of these contains a slash, backslash or colon, so each is returned untouched.
    for (const char* kept : {"C:\\x\\rapi.dll", ".\\rapi.dll", "sub/rapi.dll", "C:rapi.dll"})
        EXPECT_EQ(vlpc::SystemLibraryPath(kept), kept);
}
