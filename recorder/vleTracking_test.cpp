// Window tracking: names from window titles, the host filter and the host
// class list as rules; the follower, the dock and stay-on-top menus and the
// undock image on a real main window.
#include "recorder/vleTracking.h"

#include "recorder/DictationName.h"
#include "recorder/modIni.h"
#include "recorder/modVideoClip.h"
#include "recorder/vlePictureView.h"
#include "recorder/testing/WindowFixture.h"
#include "recorder/vleDictation.h"
#include "recorder/vleKeypad.h"
#include "recorder/vleValues.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace vlpc;
using vltest::WindowTest;

TEST(TitleNaming, SplitWordAndCleaning) {
    struct Case {
        const char* title;
        const char* trigger;
        const char* hit;
        bool changed;
        const char* name;
    } cases[] = {
        // Application and document split at the first "-".
        {"Brief an Müller - Editor", "-", "L", true, "Brief an Müller"},
        {"Editor - Brief an Müller", "-", "R", true, "Brief an Müller"},
        {"Word - Akte 12 - Entwurf", "-", "R", true, "Akte 12 - Entwurf"},
        {"  Word - Akte  ", "-", "L", true, "Word"},
        // The last word holding the hit sequence, without brackets.
        {"Akte 12/3 Notiz [Az.7/24]", "Akte", "Az", true, "Az.7_24"},
        {"Mandant M-1001 (M-2002)", "Mandant", "M-", true, "M-2002"},
        {"Mandant (M-)", "Mandant", "M-", true, "M-"},
        // Titles that do not qualify leave the name as it was.
        {"Mandant ohne Nummer", "Mandant", "M-", false, "before"},
        {"Editor", "-", "L", false, "before"},
        {"   ", "-", "L", false, "before"},
        {"akte 1/2", "Akte", "/", false, "before"},  // case counts
        // Characters no name may hold, and no way out of the folder.
        {"C:\\Briefe\\an Müller.doc - Word", "-", "L", true, "C__Briefe_an Müller.doc"},
        {"..\\..\\Windows\\evil - Word", "-", "L", true, nullptr},
        {"Akte <a|b>", "Akte", "|", true, "_a_b_"},
    };
    for (const Case& c : cases) {
        std::string name = "before";
        EXPECT_EQ(TitleNameFromTitle(c.title, c.trigger, c.hit, name), c.changed) << c.title;
        if (c.name)
            EXPECT_EQ(name, c.name) << c.title;
        else
            EXPECT_EQ(CleanDictationName(name), name) << c.title;
        EXPECT_EQ(name.find('\\'), std::string::npos) << c.title;
        EXPECT_EQ(name.find(".."), std::string::npos) << c.title;
    }
}

TEST(Docking, HostFilterAndClassList) {
    EXPECT_TRUE(IsDockHost(WS_OVERLAPPEDWINDOW, "Notepad"));
    EXPECT_FALSE(IsDockHost(static_cast<LONG>(WS_POPUP | WS_VISIBLE), "Notepad"));
    EXPECT_TRUE(IsDockHost(static_cast<LONG>(WS_POPUP), "Progman"));  // the desktop
    EXPECT_TRUE(IsDockHost(static_cast<LONG>(WS_POPUP), "XPROGMAN2"));

    std::string list = HostEntry("Notepad") + HostEntry("OpusApp") + HostEntry("Notepad");
    EXPECT_EQ(list, "|Notepad||OpusApp||Notepad|");
    EXPECT_TRUE(HostListContains(list, HostEntry("OpusApp")));
    EXPECT_FALSE(HostListContains(list, HostEntry("Opus")));
    EXPECT_FALSE(HostListContains(list, ""));
    EXPECT_TRUE(RemoveHostEntry(list, HostEntry("Notepad")));  // the first one only
    EXPECT_EQ(list, "|OpusApp||Notepad|");
    EXPECT_FALSE(RemoveHostEntry(list, HostEntry("XLMAIN")));
    EXPECT_FALSE(RemoveHostEntry(list, ""));
    EXPECT_EQ(list, "|OpusApp||Notepad|");
}

// A top-level window of the test with a title (8-bit text).
struct TitledWindow {
    explicit TitledWindow(const char* title, const char* cls = "VLTrackingHost", DWORD style = WS_OVERLAPPEDWINDOW) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = cls;
        RegisterClassA(&wc);
        wnd = CreateWindowExA(0, cls, title, style | WS_VISIBLE, 380, 300, 400, 300, nullptr, nullptr,
                              wc.hInstance, nullptr);
    }
    ~TitledWindow() { DestroyWindow(wnd); }
    HWND wnd;
};

class TrackingTest : public WindowTest {
protected:
    void Click(vlpc::Menu m) {
        SendMessageA(window->Handle(), WM_COMMAND, ctl::menuBase + static_cast<int>(m), 0);
    }
    bool Checked(vlpc::Menu m) {
        UINT s = GetMenuState(window->MenuHandle(), ctl::menuBase + static_cast<int>(m), MF_BYCOMMAND);
        return s != static_cast<UINT>(-1) && (s & MF_CHECKED);
    }
    bool Present(vlpc::Menu m) {
        return GetMenuState(window->MenuHandle(), ctl::menuBase + static_cast<int>(m), MF_BYCOMMAND) !=
               static_cast<UINT>(-1);
    }
    std::string NameField() {
        char buf[256] = {};
        GetWindowTextA(window->Control(ctl::txtPOName), buf, sizeof buf);
        return buf;
    }
};

TEST_F(TrackingTest, TheFollowerProposesTheNextNameFromTheActiveTitle) {
    WriteKey(ini::Trigger, "-");
    WriteKey(ini::HitSequence, "L");
    Load(kLangEnglish);
    EXPECT_TRUE(QueryActiveWindow.Enabled());
    EXPECT_EQ(QueryActiveWindow.Interval(), 500u);
    EXPECT_EQ(window->Tracking().TitleName(), "");
    // The recorder itself in front: nothing is read.
    SetForegroundWindow(window->Handle());
    window->Tracking().QueryActiveWindow_Timer();
    EXPECT_EQ(window->Tracking().TitleName(), "");

    TitledWindow editor("Brief an Müller - Editor");
    SetForegroundWindow(editor.wnd);
    // A tick of the real timer.
    const unsigned ticks = window->Tracking().FollowerTicks();
    ASSERT_TRUE(vlpc::test::PumpWindowUntil(
        window.get(), [&] { return window->Tracking().FollowerTicks() > ticks; }, 10000));
    EXPECT_EQ(window->Tracking().TitleName(), "Brief an Müller");
    EXPECT_EQ(window->ProposedTitleName(), "Brief an Müller");
    // No dictation is open: the name field proposes it, and a new dictation takes it.
    EXPECT_EQ(NameField(), "Brief an Müller");
    OpenSoundFile("new");
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\Brief an Müller.wav");

    // A title that does not qualify keeps the name.
    SetWindowTextA(editor.wnd, "Editor");
    window->Tracking().QueryActiveWindow_Timer();
    EXPECT_EQ(window->Tracking().TitleName(), "Brief an Müller");
}

TEST_F(TrackingTest, WithoutTriggerTitlesAreNeverRead) {
    WriteKey(ini::Trigger, "-");
    Load(kLangEnglish);
    TitledWindow editor("Brief an Müller - Editor");
    SetForegroundWindow(editor.wnd);
    window->Tracking().QueryActiveWindow_Timer();
    EXPECT_EQ(window->Tracking().TitleName(), kTitleNamingOff);
    EXPECT_EQ(window->ProposedTitleName(), kTitleNamingOff);
}

TEST_F(TrackingTest, StayOnTopIsAMenuNotAStyle) {
    Load(kLangEnglish);
    EXPECT_FALSE(GetWindowLongA(window->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_FALSE(Checked(vlpc::Menu::mnuStayOnTop));
    Click(vlpc::Menu::mnuStayOnTop);
    EXPECT_TRUE(Checked(vlpc::Menu::mnuStayOnTop));
    EXPECT_EQ(ReadKey(ini::SOT), "1");
    // The lift leaves the window out of the topmost band.
    TitledWindow editor("Editor");
    SetForegroundWindow(editor.wnd);
    window->Tracking().QueryActiveWindow_Timer();
    EXPECT_FALSE(GetWindowLongA(window->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    Click(vlpc::Menu::mnuStayOnTop);
    EXPECT_FALSE(Checked(vlpc::Menu::mnuStayOnTop));
    EXPECT_EQ(ReadKey(ini::SOT), "0");
}

TEST_F(TrackingTest, StoredStayOnTopIsCheckedAtStart) {
    WriteKey(ini::SOT, "1");
    Load(kLangEnglish);
    EXPECT_TRUE(Checked(vlpc::Menu::mnuStayOnTop));
}

TEST_F(TrackingTest, DockRemembersTheHostClassOnceAndUndockForgetsIt) {
    WriteKey(ini::STM, "|OpusApp|");
    TitledWindow host("Brief - Editor", "VLDockHost");
    SetForegroundWindow(host.wnd);
    Load(kLangGerman);
    EXPECT_EQ(DockHostWindow, host.wnd);
    EXPECT_EQ(StartHostWindow, host.wnd);
    // Undocked at start: the dock entry shown, the undock entry not.
    EXPECT_TRUE(Present(vlpc::Menu::mnuDock));
    EXPECT_FALSE(Present(vlpc::Menu::mnuUnDock));
    EXPECT_FALSE(DockToFileDialog.Enabled());

    Click(vlpc::Menu::mnuDock);
    EXPECT_TRUE(window->Tracking().Docked());
    EXPECT_FALSE(Present(vlpc::Menu::mnuDock));
    EXPECT_TRUE(Present(vlpc::Menu::mnuUnDock));
    EXPECT_EQ(Menu(vlpc::Menu::mnuUnDock), "Abdocken");
    EXPECT_EQ(ReadKey(ini::STM), "|OpusApp||VLDockHost|");
    EXPECT_EQ(window->Tracking().CurrentHostEntry(), "|VLDockHost|");
    EXPECT_EQ(GetForegroundWindow(), host.wnd);

    Click(vlpc::Menu::mnuUnDock);
    EXPECT_FALSE(window->Tracking().Docked());
    EXPECT_TRUE(Present(vlpc::Menu::mnuDock));
    EXPECT_FALSE(Checked(vlpc::Menu::mnuDock));
    EXPECT_FALSE(Present(vlpc::Menu::mnuUnDock));
    EXPECT_EQ(Menu(vlpc::Menu::mnuDock), "Andocken");
    EXPECT_TRUE(DockToFileDialog.Enabled());

    // Docking again to a window of the same class adds it once.
    TitledWindow second("Zweites Fenster", "VLDockHost");
    window->Tracking().HostFilter(second.wnd);
    Click(vlpc::Menu::mnuDock);
    EXPECT_EQ(ReadKey(ini::STM), "|OpusApp||VLDockHost|");

    // The undock image takes the entry of this run out of the stored list.
    Click(vlpc::Menu::mnuUnDock);
    window->Tracking().MarkDocked();
    EXPECT_TRUE(Checked(vlpc::Menu::mnuDock));
    window->Keypad().btnAudio_MouseDown(img::Undock, vleKeypad::kLeft);
    EXPECT_EQ(ReadKey(ini::STM), "|OpusApp|");
    EXPECT_EQ(window->Tracking().CurrentHostEntry(), "");
}

TEST_F(TrackingTest, PopupsAreNoHostsButTheDesktopIs) {
    TitledWindow host("Editor", "VLDockHost");
    SetForegroundWindow(host.wnd);
    Load(kLangEnglish);
    ASSERT_EQ(DockHostWindow, host.wnd);
    TitledWindow popup("Tip", "VLPopupWindow", WS_POPUP);
    window->Tracking().HostFilter(popup.wnd);
    EXPECT_EQ(DockHostWindow, host.wnd);
    window->Tracking().HostFilter(GetDesktopWindow());  // a popup of the desktop's own
    window->Tracking().HostFilter(nullptr);
    Click(vlpc::Menu::mnuDock);
    EXPECT_NE(ReadKey(ini::STM).find("|"), std::string::npos);
    EXPECT_EQ(ReadKey(ini::STM).find("VLPopupWindow"), std::string::npos);
}

// Puts a picture of one colour on the clipboard; false when it cannot.
bool ClipboardPicture(int width, int height, COLORREF colour) {
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
    HDC mem = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT r{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(mem, &r, brush);
    DeleteObject(brush);
    SelectObject(mem, old);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    bool ok = SetClipboardData(CF_BITMAP, bmp) != nullptr;
    CloseClipboard();
    return ok;
}

void EmptyTheClipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

TEST_F(TrackingTest, ScreenshotModeShowsAndSavesTheClipboardPicture) {
    WriteKey(ini::WCSS, "SS");
    Load(kLangEnglish);
    ASSERT_TRUE(window->Tracking().MenuChecked(Menu::mnuScreenshot));
    vlePictureView& view = *window->Pictures();
    view.Ask = [](const std::string&, UINT) { return IDYES; };
    auto press = [&](int image) {
        window->Keypad().btnAudio_MouseDown(image, vleKeypad::kLeft);
        window->Keypad().btnAudio_MouseUp(image, vleKeypad::kLeft);
    };
    // The current dictation, and the picture view open.
    std::string wav = dir + "\\memo.wav", bmp = dir + "\\memo.bmp";
    vl::test::WriteText(wav, "wav");
    vle.CurrentSoundFile = wav;
    window->SetNameField("memo");
    press(img::Video);
    ASSERT_TRUE(view.ViewOpen());
    EXPECT_EQ(view.CamPicture(), nullptr);

    // A red picture is copied while another program is in front.
    ASSERT_TRUE(ClipboardPicture(64, 48, RGB(255, 0, 0)));
    TitledWindow editor("Editor");
    SetForegroundWindow(editor.wnd);
    window->Tracking().QueryActiveWindow_Timer();
    HBITMAP shown = view.CamPicture();  // what the view paints
    ASSERT_NE(shown, nullptr);
    BITMAP info{};
    GetObjectA(shown, sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 64);
    EXPECT_EQ(info.bmHeight, 48);

    // The attach button keeps it as the dictation's picture.
    press(img::AttachImage);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(MeasureBitmapFile(bmp, w, h));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
    std::string file = vl::test::ReadText(bmp);
    ASSERT_GT(file.size(), 60u);
    uint32_t offset = 0;
    memcpy(&offset, file.data() + 10, 4);
    ASSERT_LT(offset + 3, file.size());
    EXPECT_EQ(file.substr(offset, 3), std::string("\x00\x00\xff", 3)) << "the first pixel is red";

    // The next tick shows the clipboard's picture again; an empty clipboard empties it.
    // (The press made the recorder the window in front, as a click does.)
    SetForegroundWindow(editor.wnd);
    window->Tracking().QueryActiveWindow_Timer();
    EXPECT_NE(view.CamPicture(), nullptr);
    EmptyTheClipboard();
    window->Tracking().QueryActiveWindow_Timer();
    EXPECT_EQ(view.CamPicture(), nullptr);
    vle.CurrentSoundFile.clear();
}

}  // namespace
