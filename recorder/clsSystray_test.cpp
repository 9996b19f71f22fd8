/*
 * Drives clsSystray against a real, never-shown owner window. One test follows the icon through
 * add, blinks, stop and removal. The other checks that the tip is cut to 63 characters and that
 * the callback message lies in the application range.
 */
#include "recorder/clsSystray.h"

#include <gtest/gtest.h>

using namespace vlpc;

namespace {
// Registers a class and creates a small popup window to own the icon; the window is destroyed with
// the helper.
struct TrayWindow {
    HWND wnd = nullptr;
    TrayWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TrayOwnerTest";
        RegisterClassA(&wc);
        wnd = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    }
    ~TrayWindow() { DestroyWindow(wnd); }
};
}  // namespace

TEST(clsSystray, BlinksBetweenTheTwoIconsAndStops) {
    TrayWindow w;
    HICON first = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    HICON second = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_INFORMATION));
    clsSystray tray;
    tray.InitSysTray(w.wnd, "Verolan PC Recorder", first, second);
    EXPECT_TRUE(tray.Added());
    EXPECT_EQ(tray.ShownIcon(), first);
    tray.BlinkIcon();
    EXPECT_EQ(tray.ShownIcon(), second);
    tray.BlinkIcon();
    // Each BlinkIcon flips between the two icons, so after an odd count the second is shown;
    // BlinkStop goes back to the first in either case.
    EXPECT_EQ(tray.ShownIcon(), first);  // two blinks end on the first icon
    tray.BlinkIcon();
    tray.BlinkStop();
    EXPECT_EQ(tray.ShownIcon(), first);
    EXPECT_FALSE(tray.SecondShown());
    tray.ClearSysTray();
    EXPECT_FALSE(tray.Added());
    // The destructor deletes once more; the shell ignores it.
}

TEST(clsSystray, TipIsCutToItsFieldAndCallbackIsPrivate) {
    std::string longTip(100, 'x');
    EXPECT_EQ(TrayTipText(longTip).size(), 63u);
    EXPECT_EQ(TrayTipText("short"), "short");
    TrayWindow w;
    clsSystray tray;
    // Null icons are enough here because only the stored tip is checked.
    tray.InitSysTray(w.wnd, longTip, nullptr, nullptr);
    EXPECT_EQ(tray.Tip(), std::string(63, 'x'));
    EXPECT_NE(kTrayCallbackMessage, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_GE(kTrayCallbackMessage, static_cast<UINT>(WM_APP));
}
