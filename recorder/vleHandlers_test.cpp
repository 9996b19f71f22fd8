// Small handlers of the main window on a real window: the pop-up menus of the
// picture and the display, left presses on the display, the tray icon's left
// button, the new-dictation button, the keypad's mouse move, closing the
// options panel by its image, the picture area's shape, and what the options
// panel and the folder dialog take from the main window.
#include "recorder/frmOptions.h"
#include "recorder/UCTransparentSlider.h"
#include "recorder/vleLayout.h"
#include "recorder/vleMenus.h"
#include "recorder/vlePictureView.h"
#include "recorder/vleStateDisplay.h"
#include "recorder/vleTracking.h"
#include "recorder/vleValues.h"
#include "recorder/clsSystray.h"
#include "recorder/testing/WindowFixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <functional>
#include <vector>

namespace {

using namespace vlpc;
using vltest::Text;
using vltest::WindowTest;

// The command ids of the pop-up menu that is open, read by a thread timer
// inside the menu's own loop; the menu is then closed.
std::vector<UINT> g_popupIds;
void CALLBACK ReadPopupIds(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    for (HWND popup = nullptr; (popup = FindWindowExA(nullptr, popup, "#32768", nullptr)) != nullptr;) {
        if (!IsWindowVisible(popup)) continue;
        HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, MN_GETHMENU, 0, 0));
        for (int i = 0; i < GetMenuItemCount(menu); ++i) g_popupIds.push_back(GetMenuItemID(menu, i));
        break;
    }
    EndMenu();
}

UINT Id(Menu m) { return static_cast<UINT>(ctl::menuBase + static_cast<int>(m)); }

bool Contains(const std::vector<UINT>& ids, Menu m) {
    for (UINT id : ids)
        if (id == Id(m)) return true;
    return false;
}

// A picture of the given size as a .bmp file.
void WritePicture(const std::string& path, int width, int height) {
    HDC screen = GetDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    ASSERT_TRUE(SavePictureFile(bmp, path).Ok());
    DeleteObject(bmp);
}

// The window's own caption moves: the press a borderless window hands to
// Windows to be dragged. Swallowed, so no move loop runs in the test.
int g_captionPresses = 0;
WNDPROC g_windowProc = nullptr;
LRESULT CALLBACK CountCaptionPresses(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCLBUTTONDOWN && wp == HTCAPTION) {
        ++g_captionPresses;
        return 0;
    }
    return CallWindowProcA(g_windowProc, wnd, msg, wp, lp);
}

class HandlerTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        place = {20, 620};
        WriteKey(ini::MTRACK, "0");
    }
    void TearDown() override {
        if (other) DestroyWindow(other);
        DockHostWindow = StartHostWindow = nullptr;
        WindowTest::TearDown();
        MouseTracking = true;
    }
    // The centre of a child in the main window's client coordinates.
    POINT CentreOf(int id) {
        RECT r;
        GetWindowRect(window->Control(id), &r);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ScreenToClient(window->Handle(), &p);
        return p;
    }
    std::vector<UINT> MenuAt(POINT p) {
        g_popupIds.clear();
        SetTimer(nullptr, 0, 300, ReadPopupIds);
        SendMessageA(window->Handle(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(p.x, p.y));
        return g_popupIds;
    }
    HWND MakeOther(const char* caption) {
        other = CreateWindowExA(0, "STATIC", caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 600, 620, 200, 80, nullptr,
                                nullptr, GetModuleHandleA(nullptr), nullptr);
        return other;
    }
    RECT ClientRectOf(int id) {
        RECT r;
        GetWindowRect(window->Control(id), &r);
        MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    HWND other = nullptr;
};

TEST_F(HandlerTest, ThePictureAndTheDictationEachHaveTheirOwnDelete) {
    Load(kLangEnglish);
    std::string wav = dir + "\\doc.wav", bmp = dir + "\\doc.bmp";
    std::ofstream(wav, std::ios::binary) << std::string(44, '\0');
    WritePicture(bmp, 64, 48);
    vle.CurrentSoundFile = wav;
    window->ShowPicture(bmp);
    ASSERT_TRUE(IsWindowVisible(window->Control(ctl::imgPhoto)));
    // Both are called "Delete": each lives in a menu of its own.
    EXPECT_EQ(Menu(Menu::nmuClear), "Delete");
    EXPECT_EQ(Menu(Menu::mnuClearDoc), "Delete");

    std::vector<UINT> onPicture = MenuAt(CentreOf(ctl::imgPhoto));
    EXPECT_EQ(onPicture, std::vector<UINT>{Id(Menu::mnuClearDoc)}) << "the picture's menu holds its own delete";

    POINT onDisplay = CentreOf(ctl::lblPos);
    RECT photo = ClientRectOf(ctl::imgPhoto);
    onDisplay.y = photo.bottom + 4;  // on the display, below the picture
    std::vector<UINT> position = MenuAt(onDisplay);
    ASSERT_FALSE(position.empty()) << "the position menu shows on the display";
    EXPECT_TRUE(Contains(position, Menu::nmuClear));
    EXPECT_FALSE(Contains(position, Menu::mnuClearDoc)) << "no picture delete beside the dictation delete";

    // While a name is typed the picture offers nothing.
    vle.NameEditing = true;
    EXPECT_TRUE(MenuAt(CentreOf(ctl::imgPhoto)).empty());
    vle.NameEditing = false;
    EXPECT_TRUE(FileExists(bmp));
    EXPECT_TRUE(FileExists(wav));
}

TEST_F(HandlerTest, ALeftPressOnTheDisplayDoesNotMoveTheWindow) {
    Load(kLangEnglish);
    g_captionPresses = 0;
    g_windowProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountCaptionPresses)));
    for (int id : {ctl::lblPos, ctl::lblLen, ctl::lblRecNum}) {
        POINT p = CentreOf(id);
        SendMessageA(window->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
        SendMessageA(window->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
        EXPECT_EQ(g_captionPresses, 0) << "control " << id;
    }
    // On the background the borderless window is dragged.
    RECT keypad = ClientRectOf(ctl::btnAud0);
    SendMessageA(window->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(keypad.left + 2, keypad.top - 2));
    EXPECT_EQ(g_captionPresses, 1);
    SetWindowLongPtrA(window->Handle(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_windowProc));
}

TEST_F(HandlerTest, TheTrayIconsLeftButtonShowsTheIdleTip) {
    Load(kLangEnglish);
    ASSERT_EQ(Text(window->Control(ctl::lblPos)), "");
    SendMessageA(window->Handle(), kTrayCallbackMessage, kTrayIconId, WM_LBUTTONDOWN);
    EXPECT_EQ(Text(window->Control(ctl::lblPos)), IdleTipText(false, false));
}

TEST_F(HandlerTest, NewPutsTheLevelBarBackToItsStart) {
    Load(kLangEnglish);
    window->ShowLevel(true, 0.8);
    ASSERT_TRUE(IsWindowVisible(window->Control(ctl::shpLevel)));
    SendMessageA(window->Handle(), WM_COMMAND, MAKEWPARAM(ctl::cmdNEW, BN_CLICKED),
                 reinterpret_cast<LPARAM>(window->Control(ctl::cmdNEW)));
    EXPECT_FALSE(IsWindowVisible(window->Control(ctl::shpLevel)));
}

TEST_F(HandlerTest, TheMouseOverAKeyClearsTheNameHighlight) {
    Load(kLangEnglish);
    for (int index : {static_cast<int>(pad::Record), static_cast<int>(pad::Settings)}) {
        window->HighlightName();
        ASSERT_TRUE(window->NameHighlighted());
        // The key's own cursor message, as a pointer move over it sends it.
        SendMessageA(Key(index), WM_SETCURSOR, reinterpret_cast<WPARAM>(Key(index)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        EXPECT_FALSE(window->NameHighlighted()) << "key " << index;
    }
}

// The light on the name says what the drag image drags out; once the
// picture view closes, whichever way, it is out.
TEST_F(HandlerTest, ClosingThePictureViewClearsTheNameHighlight) {
    Load(kLangEnglish);
    vlePictureView& view = *window->Pictures();
    view.SetCaptureMode(false);  // screenshots: no camera behind the view
    auto pressVideo = [&] {
        window->Keypad().btnAudio_MouseDown(img::Video, vleKeypad::kLeft);
        window->Keypad().btnAudio_MouseUp(img::Video, vleKeypad::kLeft);
    };
    struct {
        const char* how;
        std::function<void()> close;
    } ways[] = {
        {"the video button", pressVideo},
        {"the screenshot entry", [&] { view.mnuScreenshot_Click(); }},
    };
    for (auto& w : ways) {
        pressVideo();
        ASSERT_TRUE(view.ViewOpen()) << w.how;
        window->HighlightName();
        ASSERT_TRUE(window->NameHighlighted());
        w.close();
        ASSERT_FALSE(view.ViewOpen()) << w.how;
        EXPECT_FALSE(window->NameHighlighted()) << w.how;
    }
}

TEST_F(HandlerTest, ClosingThePanelByItsImageDocksTheWindowAgain) {
    Load(kLangEnglish);
    HWND host = MakeOther("Editor");
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    struct {
        HWND last, start;
        bool docks;
    } cases[] = {
        {host, nullptr, true},                // the window the host filter took
        {nullptr, host, true},                // none: the one found at start, still there
        {nullptr, gone, false},               // the one found at start is gone
        {nullptr, nullptr, false},            // nothing remembered
        {window->Handle(), nullptr, false},   // the recorder itself
    };
    for (auto& c : cases) {
        window->Tracking().mnuUnDock_Click();
        ASSERT_FALSE(window->Tracking().Docked());
        DockHostWindow = c.last;
        StartHostWindow = c.start;
        window->Keypad().btnAudio_MouseDown(img::Options, vleKeypad::kLeft);
        window->Keypad().btnAudio_MouseUp(img::Options, vleKeypad::kLeft);
        ASSERT_TRUE(vle.OptionsOpen);
        EXPECT_FALSE(window->Tracking().Docked()) << "opening docks nothing";
        window->Keypad().btnAudio_MouseDown(img::Options, vleKeypad::kLeft);
        window->Keypad().btnAudio_MouseUp(img::Options, vleKeypad::kLeft);
        EXPECT_FALSE(vle.OptionsOpen);
        EXPECT_EQ(window->Tracking().Docked(), c.docks) << c.last << " " << c.start;
        EXPECT_EQ(DockToFileDialog.Enabled(), !c.docks);
    }
}

TEST_F(HandlerTest, ThePictureAreaTakesTheShapeOfItsPicture) {
    Load(kLangEnglish);
    RECT client;
    GetClientRect(window->Handle(), &client);
    HDC screen = GetDC(nullptr);
    LayoutInput in;
    in.twipsPerPixelX = 1440.0 / GetDeviceCaps(screen, LOGPIXELSX);
    in.twipsPerPixelY = 1440.0 / GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    in.innerWidth = client.right * in.twipsPerPixelX;
    in.innerHeight = client.bottom * in.twipsPerPixelY;
    in.webcamButtonFlag = vle.WebcamButtonFlag;
    struct {
        const char* name;
        int width, height;
        bool wide;
    } cases[] = {{"wide", 80, 40, true}, {"tall", 40, 80, false}, {"square", 50, 50, false}, {"wide2", 64, 48, true}};
    for (auto& c : cases) {
        std::string bmp = dir + "\\" + c.name + ".bmp";
        WritePicture(bmp, c.width, c.height);
        window->ShowPicture(bmp);
        in.cameraWide = c.wide;
        TwipRect expected = ArrangeRule(in).imgCAM;
        RECT r = ClientRectOf(ctl::imgPhoto);
        EXPECT_NEAR(r.right - r.left, TwipsToPixels(expected.width, in.twipsPerPixelX), 1) << c.name;
        EXPECT_NEAR(r.bottom - r.top, TwipsToPixels(expected.height, in.twipsPerPixelY), 1) << c.name;
        // A later layout (any mouse-up on the window) keeps the shape.
        window->ArrangeControls();
        RECT again = ClientRectOf(ctl::imgPhoto);
        EXPECT_EQ(again.right - again.left, r.right - r.left) << c.name;
    }
}

TEST_F(HandlerTest, TheWindowInFrontAtStartChoosesTheRecordingFormat) {
    HWND editor = MakeOther("DragonPad - Document1");
    SetForegroundWindow(editor);
    Pump(50);
    ASSERT_EQ(GetForegroundWindow(), editor);
    Load(kLangEnglish);
    EXPECT_EQ(window->HostCaption(), "DragonPad - Document1");
    vle.AudioQuality = 2;
    vle.CompressedFormat = true;
    vle.RecordSampleRate = 22050;
    window->OptionsCommand();
    window->Options()->Form_Activate();
    EXPECT_FALSE(vle.CompressedFormat);
    EXPECT_EQ(vle.RecordSampleRate, 11025);
    EXPECT_TRUE(window->Options()->Checked(OptEntry::mnuQualHigh));
    window->HideOptionsPanel();
}

TEST_F(HandlerTest, TheFolderDialogAndThePanelShowTheMainWindowsIcon) {
    Load(kLangEnglish);
    HICON icon = reinterpret_cast<HICON>(SendMessageA(window->Handle(), WM_GETICON, ICON_SMALL, 0));
    ASSERT_NE(icon, nullptr) << "the main window has an icon";
    window->OptionsCommand();
    frmOptions* panel = window->Options();
    ASSERT_TRUE(panel && panel->Loaded());
    // The images beside the sliders: placed left of their slider, hidden.
    for (int row = 0; row < 3; ++row) {
        HWND image = GetDlgItem(panel->Handle(), frmOptions::kImage + row);
        ASSERT_NE(image, nullptr) << row;
        EXPECT_FALSE(IsWindowVisible(image)) << row;
        RECT ir, sr;
        GetWindowRect(image, &ir);
        GetWindowRect(panel->Slider(row)->Handle(), &sr);
        EXPECT_LT(ir.right, sr.left) << row;
        EXPECT_EQ(ir.top, sr.top - 4) << row;
    }
    panel->OnMenu(OptEntry::mnuNetwork);
    ASSERT_NE(panel->FolderDialog(), nullptr);
    HWND dialog = panel->FolderDialog()->Handle();
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0)), icon);
    panel->FolderDialog()->cmdCancel_Click();
    window->HideOptionsPanel();
}

}  // namespace
