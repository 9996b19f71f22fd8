// The recorder program seen from another process: starting VLPC.exe, finding
// its windows, typing keys into it, and waiting while this thread's windows
// keep answering. Used by the program's end-to-end tests and its benchmarks.
#pragma once

#include "recorder/ApiSupport.h"

#include <windows.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace vltest {

using namespace vlpc;

inline std::string Cwd() {
    char buf[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof buf, buf);
    return buf;
}

inline void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// Waits for a condition while this thread's windows keep answering.
inline bool WaitFor(const std::function<bool()>& done, DWORD ms) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        Pump();
    }
    return true;
}

inline bool WaitForExit(HANDLE process, DWORD ms) {
    return WaitFor([&] { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }, ms);
}

struct Found {
    DWORD pid;
    HWND wnd;
};

inline BOOL CALLBACK FindMain(HWND w, LPARAM lp) {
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

// A top-level window of that class in that process, shown or not.
inline HWND WindowOfClass(DWORD pid, const char* cls) {
    HWND w = nullptr;
    while ((w = FindWindowExA(nullptr, w, cls, nullptr)) != nullptr) {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner == pid) return w;
    }
    return nullptr;
}

inline HWND MainWindowOf(DWORD pid) {
    Found f{pid, nullptr};
    EnumWindows(FindMain, reinterpret_cast<LPARAM>(&f));
    return f.wnd;
}

// A message box that the process shows.
inline HWND DialogOf(DWORD pid) {
    HWND w = WindowOfClass(pid, "#32770");
    return w && IsWindowVisible(w) ? w : nullptr;
}

inline BOOL CALLBACK AppendText(HWND w, LPARAM lp) {
    char buf[1024] = {};
    GetWindowTextA(w, buf, sizeof buf);
    *reinterpret_cast<std::string*>(lp) += std::string(buf) + "\n";
    return TRUE;
}

// The texts of a dialog's controls, one a line.
inline std::string DialogText(HWND dialog) {
    std::string all;
    EnumChildWindows(dialog, AppendText, reinterpret_cast<LPARAM>(&all));
    return all;
}

inline long long FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &d)) return -1;
    return (static_cast<long long>(d.nFileSizeHigh) << 32) | d.nFileSizeLow;
}

// Starts the built VLPC.exe (beside this program) with arguments, in folder;
// hProcess is null when it could not be started. flags: CreateProcess's
// (CREATE_SUSPENDED makes a copy that runs only once its thread is resumed).
inline PROCESS_INFORMATION StartProgram(const std::string& args, const std::string& folder, DWORD flags = 0) {
    std::string exe = ProgramFolder() + "\\VLPC.exe";
    std::string line = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, folder.c_str(), &si, &pi))
        pi = PROCESS_INFORMATION{};
    return pi;
}

// Ends a recorder started in folder as a user would ("-q"), and waits for it.
inline void QuitProgram(PROCESS_INFORMATION& pi, const std::string& folder) {
    PROCESS_INFORMATION q = StartProgram("-q", folder);
    WaitForSingleObject(q.hProcess, 30000);
    CloseHandle(q.hProcess);
    CloseHandle(q.hThread);
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
}

// Keys go where the recorder's focus is, as typed keys would.
inline void KeyTo(HWND main, UINT msg, WPARAM wp, LPARAM lp) {
    GUITHREADINFO gi{};
    gi.cbSize = sizeof gi;
    HWND to = main;
    if (GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &gi) && gi.hwndFocus) to = gi.hwndFocus;
    PostMessageA(to, msg, wp, lp);
}

inline void SpaceKey(HWND main) {
    KeyTo(main, WM_KEYDOWN, VK_SPACE, 1);
    KeyTo(main, WM_KEYUP, VK_SPACE, 0xC0000001);
}

// Keys typed so fast that all of them wait in the recorder's queue before it
// takes the first: its thread is held while post() puts them there.
inline void KeysTogether(HWND main, const std::function<void()>& post) {
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(main, nullptr));
    if (thread) SuspendThread(thread);
    post();
    if (thread) {
        ResumeThread(thread);
        CloseHandle(thread);
    }
}

// Keys of the settings file's "VLE" section set for a run and put back as
// they were (missing ones removed again) when the keeper goes.
class SettingsKeeper {
public:
    explicit SettingsKeeper(std::initializer_list<const char*> keys) {
        for (const char* k : keys) {
            char buf[512] = {};
            GetPrivateProfileStringA("VLE", k, "\x01", buf, sizeof buf, "verolan.ini");
            saved_.emplace_back(k, buf);
        }
    }
    ~SettingsKeeper() {
        for (auto& [k, v] : saved_) Set(k.c_str(), v == "\x01" ? nullptr : v.c_str());
    }
    SettingsKeeper(const SettingsKeeper&) = delete;
    SettingsKeeper& operator=(const SettingsKeeper&) = delete;
    static void Set(const char* key, const char* value) { WritePrivateProfileStringA("VLE", key, value, "verolan.ini"); }

private:
    std::vector<std::pair<std::string, std::string>> saved_;
};

}  // namespace vltest
