// Fixture of the program's end-to-end tests: VLPC.exe started with the real
// sound kernel beside it, its settings in the prefix-wide verolan.ini (the
// keys a test touches are put back afterwards), a window standing in for the
// hand-over target, and helpers that wait while this thread's windows answer.
#pragma once

#include "recorder/ApiSupport.h"
#include "recorder/modText.h"
#include "recorder/testing/ScreenShot.h"
#include "recorder/testing/TestFolder.h"
#include "recorder/testing/WindowText.h"
#include "recorder/vleWindow.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vltest {

using namespace vlpc;

inline constexpr const char* kIni = "verolan.ini";  // the program's own place: the Windows folder
inline const char* const kKeys[] = {"NetworkDrive", "IPC", "Counter", "BKZ", "H1", "W1", "SOT", "WCSS", "Boost", "VOS",
                                    "VOSSTEP", "MTRACK", "WCAMV", "HOTK"};

inline std::string g_handedOver;
inline int g_handOvers = 0;

inline LRESULT CALLBACK IpcTargetProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT) {
        g_handedOver = reinterpret_cast<const char*>(lp);
        ++g_handOvers;
        return TRUE;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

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


inline long long FileSize(const std::string& path) {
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
        vltest::ClearFolder(dict);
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

}  // namespace vltest
