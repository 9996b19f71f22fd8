// Fixture of the program's end-to-end tests: VLPC.exe started with the real
// sound kernel beside it, its settings in the prefix-wide verolan.ini (the
// keys a test touches are put back afterwards), a window standing in for the
// hand-over target, and helpers that wait while this thread's windows answer.
#pragma once

#include "recorder/ApiSupport.h"
#include "recorder/modText.h"
#include "recorder/testing/ProgramWindows.h"
#include "recorder/testing/ScreenShot.h"
#include "recorder/testing/TestFolder.h"
#include "recorder/testing/WindowText.h"
#include "recorder/vleWindow.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"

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
                                    "VOSSTEP", "MTRACK", "WCAMV", "HOTK", "Trigger", "HitSequence", "STM"};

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
    PROCESS_INFORMATION Start(const std::string& args, DWORD flags = 0) {
        PROCESS_INFORMATION pi = StartProgram(args, folder, flags);
        EXPECT_NE(pi.hProcess, nullptr) << "VLPC.exe did not start";
        started.push_back(pi);
        return pi;
    }
    // A recorder of the test still running is asked to quit (-q) and waited
    // for; a box it left open is answered, since it would hold the quit.
    void QuitIfRunning(const PROCESS_INFORMATION& p) {
        if (!p.hProcess || WaitForSingleObject(p.hProcess, 0) == WAIT_OBJECT_0) return;
        vl::test::TMessageBoxCatcher closer({}, p.dwProcessId);
        PROCESS_INFORMATION quit = Start("-q");
        WaitForExit(quit.hProcess, 30000);
        WaitForExit(p.hProcess, 30000);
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
    void Key(HWND main, UINT msg, WPARAM wp, LPARAM lp) { KeyTo(main, msg, wp, lp); }
    void Space(HWND main) { SpaceKey(main); }

    std::string folder, dict, shots;
    std::vector<std::pair<std::string, std::string>> saved;
    std::vector<PROCESS_INFORMATION> started;
    HWND target = nullptr;
};

}  // namespace vltest
