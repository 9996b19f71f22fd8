// Fixture of the main-window tests: a real vleWindow loaded (without the
// single-instance checks and the machine-wide set-up) over the fake kernel,
// its dictation folder in the test's own folder.
#pragma once

#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/testing/ScreenShot.h"
#include "recorder/testing/WindowPump.h"
#include "recorder/testing/WindowText.h"
#include "recorder/vleTimers.h"
#include "recorder/vleWindow.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vltest {

// A file list as the shell drops it on a window (WM_DROPFILES).
inline HGLOBAL DropList(const std::vector<std::string>& files) {
    std::string list;
    for (const std::string& f : files) list += f + '\0';
    list += '\0';
    HGLOBAL mem = GlobalAlloc(GHND, sizeof(DROPFILES) + list.size());
    auto* df = static_cast<DROPFILES*>(GlobalLock(mem));
    df->pFiles = sizeof(DROPFILES);
    memcpy(reinterpret_cast<char*>(df) + sizeof(DROPFILES), list.data(), list.size());
    GlobalUnlock(mem);
    return mem;
}

class WindowTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        dir = folder + "\\dict";
        CreateDirectoryA(dir.c_str(), nullptr);
        vlpc::WriteKey(vlpc::ini::NetworkDrive, dir);
    }
    void TearDown() override {
        window.reset();
        Pump(50);  // the window's last messages
        vltest::ClearFolder(dir);
        vlpc::LanguageFlag = vlpc::kLangEnglish;
        RecorderTest::TearDown();
    }
    // The tray icon costs seconds under Wine: only the shut-down test adds
    // it. The messaging server is another component's and stays out.
    void Load(int language, bool tray = false) {
        vlpc::LanguageFlag = language;
        window = std::make_unique<vlpc::vleWindow>();
        ASSERT_TRUE(window->Create(GetModuleHandleA(nullptr)));
        // Away from the other tests' windows: they read the screen.
        SetWindowPos(window->Handle(), nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        vlpc::LoadOptions options{false, false, tray, false};
        options.dropTarget = dropTarget;
        ASSERT_EQ(window->Form_Load(options), vlpc::StartAction::Continue);
        vlpc::OneShot.SetEnabled(false);  // the tests drive the start themselves
        Pump(200);
    }
    // Runs the window's messages (with its key filter) for a while.
    void Pump(DWORD ms) { vlpc::test::PumpWindow(window.get(), ms); }
    std::string Menu(vlpc::Menu m) {
        char buf[256] = {};
        GetMenuStringA(window->MenuHandle(), vlpc::ctl::menuBase + static_cast<int>(m), buf, sizeof buf, MF_BYCOMMAND);
        return buf;
    }
    HWND Key(int index) { return window->Control(vlpc::ctl::btnAud0 + index); }
    // A click on a keypad key, as the key reports it to the window.
    void Click(int index) {
        SendMessageA(window->Handle(), WM_COMMAND, MAKEWPARAM(vlpc::ctl::btnAud0 + index, BN_CLICKED),
                     reinterpret_cast<LPARAM>(Key(index)));
    }
    void Shot(const char* name) {
        WritePng(CaptureWindow(window->Handle()), folder + "\\" + name + ".png");
    }

    std::unique_ptr<vlpc::vleWindow> window;
    std::string dir;
    POINT place{420, 320};  // each test program its own corner of the display
    bool dropTarget = false;  // the OLE helper made the drop target (needs OLE and the registered helper)
};

}  // namespace vltest
