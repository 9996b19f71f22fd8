/*
 * Checks ExeNameOfWindow against this program's own file name for a window it owns, for null,
 * unknown and destroyed handles, and for a window held by a second copy of this program. The
 * second copy runs only ChildKeepsAWindow, which an environment variable enables. The parent finds
 * that window by process id and title, ends the child and waits until the lookup gives "".
 */
#include "recorder/modProcess.h"

#include "recorder/vleWindow.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

using vlpc::ExeNameOfWindow;

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string OwnExeName() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string p = path;
    // find_last_of gives npos when there is no separator, and npos + 1 wraps to 0, so the whole
    // path is kept.
    return p.substr(p.find_last_of("\\/") + 1);
}

HWND MakeWindow(const char* title) {
    return CreateWindowA("STATIC", title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

struct FindByProcess {
    DWORD pid;
    HWND found;
};

// EnumWindows callback: returning FALSE stops the walk at the first top-level window of the
// child's process that carries the child's title.
BOOL CALLBACK FindWindowOf(HWND w, LPARAM lp) {
    auto* f = reinterpret_cast<FindByProcess*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char title[64] = {};
    GetWindowTextA(w, title, sizeof title);
    if (pid == f->pid && std::string(title) == "process-check child") {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

TEST(ProcessCheck, OwnWindowNamesThisProgram) {
    HWND w = MakeWindow("own");
    ASSERT_NE(w, nullptr);
    // Both names are lowered, so the snapshot's spelling and the module path's spelling may differ
    // in case.
    EXPECT_EQ(Lower(ExeNameOfWindow(w)), Lower(OwnExeName()));
    // The main window's public method gives the same.
    vlpc::vleWindow main;
    EXPECT_EQ(Lower(main.GetExeFromHWND(w)), Lower(OwnExeName()));
    DestroyWindow(w);
}

TEST(ProcessCheck, UnknownOrDestroyedWindowGivesEmpty) {
    EXPECT_EQ(ExeNameOfWindow(nullptr), "");
    EXPECT_EQ(ExeNameOfWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7ffe))), "");
    HWND w = MakeWindow("gone");
    ASSERT_NE(w, nullptr);
    DestroyWindow(w);
    // After DestroyWindow the handle names no window, so the thread lookup fails and the result is
    // "".
    EXPECT_EQ(ExeNameOfWindow(w), "");
}

// Runs only inside the child process the next test starts: shows a window
// and waits until it is ended.
TEST(ProcessCheck, ChildKeepsAWindow) {
    if (!std::getenv("VL_PROCESS_CHECK_CHILD")) GTEST_SKIP() << "child side only";
    HWND w = MakeWindow("process-check child");
    ASSERT_NE(w, nullptr);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
}

TEST(ProcessCheck, WindowOfAnEndedProcessGivesEmpty) {
    if (std::getenv("VL_PROCESS_CHECK_CHILD")) GTEST_SKIP() << "parent side only";
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string cmd = std::string("\"") + path + "\" --gtest_filter=ProcessCheck.ChildKeepsAWindow";
    // The child inherits this environment. The variable is removed right after start, so this
    // process keeps skipping the child-only test.
    SetEnvironmentVariableA("VL_PROCESS_CHECK_CHILD", "1");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA("VL_PROCESS_CHECK_CHILD", nullptr);
    ASSERT_TRUE(started);

    FindByProcess f{pi.dwProcessId, nullptr};
    for (int i = 0; i < 600 && !f.found; ++i) {  // up to a minute under load
        EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&f));
        if (!f.found) Sleep(100);
    }
    ASSERT_NE(f.found, nullptr) << "the child's window did not appear";
    EXPECT_EQ(Lower(ExeNameOfWindow(f.found)), Lower(OwnExeName()));

    TerminateProcess(pi.hProcess, 0);
    // Waits up to 60 s for the child to end, then polls until its window is gone with it.
    WaitForSingleObject(pi.hProcess, 60000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    std::string after = "x";
    for (int i = 0; i < 600 && !after.empty(); ++i) {  // the window goes with its process
        after = ExeNameOfWindow(f.found);
        if (!after.empty()) Sleep(100);
    }
    EXPECT_EQ(after, "");
}

}  // namespace
