/*
 * Tests the slider's geometry functions against tables of cases, then the live control inside a
 * popup parent that paints a picture whose colour depends on position. The SliderTest fixture
 * makes a parent and a control for each test and logs the value of Position() at each
 * ChangedPosition. It drives the control with mouse messages sent straight to it, or with real
 * input through SendInput, running the message loop until a condition holds. Pixels are read back
 * from the control's window DC or from the screen, to check that the parent's picture shows
 * through. Two further tests use hosts that paint through a class brush or through WM_PRINTCLIENT.
 */
#include "recorder/UCTransparentSlider.h"

#include "recorder/testing/ScreenShot.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

using namespace vlpc;

// ---------------------------------------------------------------- geometry

TEST(SliderGeometry, LayoutCentresTheTrackAndGivesTheKnobFullHeight) {
    // Each expected bar top is h / 2 - 2 in integer arithmetic: 20 and 21 both give 10 - 2 = 8, 3
    // gives 1 - 2 = -1 and 0 gives -2, and the bar is always 4 high. The knob spans knobLeft ..
    // knobLeft + 8 over the full height, even past the track's right end.
    struct Case {
        int w, h, knobLeft;
        RECT bar, knob;
    } cases[] = {
        {100, 20, 0, {0, 8, 100, 12}, {0, 0, 8, 20}},
        {100, 21, 37, {0, 8, 100, 12}, {37, 0, 45, 21}},  // halves divide as integers
        {57, 3, 90, {0, -1, 57, 3}, {90, 0, 98, 3}},      // the knob keeps its left edge
        {0, 0, 0, {0, -2, 0, 2}, {0, 0, 8, 0}},
    };
    // trackWidth always equals the client width given, here with no knob or border taken off.
    for (const Case& c : cases) {
        SliderLayout l = LayoutSlider(c.w, c.h, c.knobLeft);
        EXPECT_EQ(l.trackWidth, c.w);
        EXPECT_TRUE(EqualRect(&l.bar, &c.bar)) << c.w << "x" << c.h << " bar top " << l.bar.top;
        EXPECT_TRUE(EqualRect(&l.knob, &c.knob)) << c.w << "x" << c.h << " knob " << l.knob.left;
    }
}

// Rounding examples: on 150 pixels, 1 percent is 1.5 pixels and rounds to 2, and 2 * 100 / 150 =
// 1.33 maps back to 1. 33 percent is 49.5 pixels, which rounds to 50, and 50 * 100 / 150 gives 33
// again. Values past 100 stop at 100 - 8 = 92, and a track of 8 pixels or less leaves only 0.
TEST(SliderGeometry, PercentToKnobAndBack) {
    struct Case {
        int trackWidth, value, knobLeft, position;
    } cases[] = {
        {100, 0, 0, 0},       {100, 50, 50, 50},     {100, 29, 29, 29},  // 29/100*100 in doubles is 28.99..
        {100, 92, 92, 92},    {100, 100, 92, 92},    // the right end leaves room for the knob
        {100, 150, 92, 92},   {100, -5, 0, 0},       {100, INT32_MAX, 92, 92}, {100, INT32_MIN, 0, 0},
        {150, 1, 2, 1},       {150, 3, 5, 3},        // 1.5 and 4.5 pixels round up
        {150, 33, 50, 33},    {1500, 7, 105, 7},     {7, 50, 0, 0},  // narrower than the knob: left edge
        {0, 50, 0, 0},        {8, 100, 0, 0},
    };
    // Each row converts its value forward and then converts that result back, so the position
    // column is the round trip, not the value that was put in.
    for (const Case& c : cases) {
        int x = KnobLeftForPercent(c.value, c.trackWidth, kSliderKnobWidth);
        EXPECT_EQ(x, c.knobLeft) << "width " << c.trackWidth << " value " << c.value;
        EXPECT_EQ(PercentForKnobLeft(x, c.trackWidth), c.position) << "width " << c.trackWidth << " value " << c.value;
    }
}

// The knob's left edge is mouseX - 4, half the knob, clamped to 0 .. 92 on 100 pixels: 50 gives
// 46, 5 gives 1, 4 gives 0 and 97 gives 93, which is clamped to 92. The rows at the int limits run
// the same clamp at the extremes of the range.
TEST(SliderGeometry, MouseCentresTheKnobAndClamps) {
    struct Case {
        int trackWidth, mouseX, knobLeft;
    } cases[] = {
        {100, 50, 46}, {100, 4, 0},     {100, 5, 1},   {100, -300, 0}, {100, 96, 92},
        {100, 97, 92}, {100, 5000, 92}, {7, 3, 0},     {0, 10, 0},     {100, INT32_MIN, 0},
        {100, INT32_MAX, 92},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KnobLeftForMouse(c.mouseX, c.trackWidth, kSliderKnobWidth), c.knobLeft)
            << "width " << c.trackWidth << " mouse " << c.mouseX;
    // On a 100 pixel track the largest left edge is 100 - 8 = 92. A 4 pixel track is narrower than
    // the knob, so every x gives 0.
    EXPECT_EQ(ClampKnobLeft(-1, 100, 8), 0);
    EXPECT_EQ(ClampKnobLeft(93, 100, 8), 92);
    EXPECT_EQ(ClampKnobLeft(5, 4, 8), 0);
}

// ---------------------------------------------------------------- the control

// The parent's picture: 4x4 blocks whose colour depends on where they are,
// so a background drawn at the wrong offset shows.
COLORREF PictureAt(int x, int y) {
    // Red comes from x / 4 * 16 and green from y / 4 * 16, both masked to the high nibble, so the
    // pattern repeats every 64 pixels. For example, x = 22 gives 5 * 16 = 0x50.
    return RGB((x / 4 * 16) & 0xF0, (y / 4 * 16) & 0xF0, 0x80);
}

// The blocks start at multiples of 4, so every pixel in a block has the colour PictureAt gives for
// that pixel. This lets the checks compare single pixels.
void DrawPicture(HWND wnd, HDC dc) {
    RECT c;
    GetClientRect(wnd, &c);
    for (int y = 0; y < c.bottom; y += 4)
        for (int x = 0; x < c.right; x += 4) {
            RECT b{x, y, x + 4, y + 4};
            HBRUSH br = CreateSolidBrush(PictureAt(x, y));
            FillRect(dc, &b, br);
            DeleteObject(br);
        }
}

// Paints the picture during the erase and returns 1, so the background counts as erased. This is
// the way of showing a picture through the control that the control's header names first.
LRESULT CALLBACK PictureProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        DrawPicture(wnd, reinterpret_cast<HDC>(wp));
        return 1;
    }
    // Clicks of the real-mouse test leave the other tests' active window alone.
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return DefWindowProcA(wnd, msg, wp, lp);
}

// Placed low on the right, away from the windows of the other tests that
// share the display (the screen and hit-test checks look at the display).
constexpr int kX = 22, kY = 30, kW = 100, kH = 20;
// The colour inside the knob's one-pixel border, as the pixel checks expect it.
const COLORREF kKnobFill = RGB(68, 120, 157);

struct SliderTest : ::testing::Test {
    HWND parent = nullptr;
    UCTransparentSlider* slider = nullptr;
    std::vector<int> changed;  // Position as each ChangedPosition saw it
    // Counts MouseOver calls; the drag test expects none, because the control never raises it.
    int mouseOvers = 0;

    // RegisterClassA fails from the second test on, once the class exists, and its result is not
    // checked. CreateWindowExA then uses the class as it was first registered.
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = PictureProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = "SliderTestPicture";
        RegisterClassA(&wc);
        // The parent is created hidden; Show makes it visible. With WS_CLIPCHILDREN the parent's
        // painting leaves out the slider's area, so every pixel the slider shows comes from its
        // own paint.
        parent = CreateWindowExA(WS_EX_TOPMOST, "SliderTestPicture", "slider", WS_POPUP | WS_CLIPCHILDREN, 1000, 820,
                                 200, 90, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_TRUE(parent);
        // Id 7 is what GetDlgItem uses to find the control in the first test.
        slider = UCTransparentSlider::Create(parent, 7, kX, kY, kW, kH);
        ASSERT_TRUE(slider);
        slider->ChangedPosition = [this] { changed.push_back(slider->Position()); };
        slider->MouseOver = [this] { ++mouseOvers; };
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
    }
    // The coordinates are packed as 16-bit signed values, so a negative x such as -40 arrives as
    // -40. The default y of 10 lies on the bar, which covers rows 8 to 11.
    LRESULT Send(UINT msg, WPARAM keys, int x, int y = kH / 2) {
        return SendMessageA(slider->Handle(), msg, keys, MAKELPARAM(static_cast<short>(x), static_cast<short>(y)));
    }
    void Pump() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    // Runs messages until done() holds or limitMs passed (a generous bound).
    template <class Pred>
    bool WaitFor(Pred done, DWORD limitMs) {
        // GetTickCount differences are unsigned, so a wrap of the counter does not end the wait
        // early. When time runs out, done() is asked once more. MsgWaitForMultipleObjects with no
        // handles waits up to 10 ms for input, so the loop does not spin.
        for (DWORD start = GetTickCount(); !done();) {
            if (GetTickCount() - start > limitMs) return done();
            Pump();
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
        return true;
    }
    void Show() {
        ShowWindow(parent, SW_SHOWNOACTIVATE);
        // RDW_UPDATENOW together with RDW_ALLCHILDREN paints the parent and the slider before the
        // call returns, so pixels can be read at once.
        RedrawWindow(parent, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        Pump();
    }
    // The control's client area read back from its window DC.
    vltest::Shot ReadBack() {
        // Row by row, three bytes per pixel, 100 * 20 * 3 = 6000 bytes in all.
        vltest::Shot s;
        s.width = kW;
        s.height = kH;
        HDC dc = GetDC(slider->Handle());
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                COLORREF c = GetPixel(dc, x, y);
                s.rgb.insert(s.rgb.end(), {GetRValue(c), GetGValue(c), GetBValue(c)});
            }
        ReleaseDC(slider->Handle(), dc);
        return s;
    }
};

TEST_F(SliderTest, StartsActiveAtTheLeftWithTheFullWidthAsTrack) {
    EXPECT_EQ(slider->Position(), 0);
    EXPECT_EQ(slider->KnobLeft(), 0);
    EXPECT_EQ(slider->TrackWidth(), kW);
    EXPECT_TRUE(slider->Active());
    EXPECT_FALSE(slider->RaiseWhileDragging());
    // The parent is a plain window and not a slider, so FromHandle gives nullptr for it.
    EXPECT_EQ(UCTransparentSlider::FromHandle(GetDlgItem(parent, 7)), slider);
    EXPECT_EQ(UCTransparentSlider::FromHandle(parent), nullptr);
    EXPECT_TRUE(GetWindowLongA(slider->Handle(), GWL_EXSTYLE) & WS_EX_TRANSPARENT);
}

// On 100 pixels a percent is one pixel, until 100 stops at 92. The last step checks that
// SetPosition stays silent even while RaiseWhileDragging is on.
TEST_F(SliderTest, SetPositionPlacesTheKnobAndRaisesNothing) {
    struct Case {
        int value, knobLeft, position;
    } cases[] = {{50, 50, 50}, {0, 0, 0}, {100, 92, 92}, {250, 92, 92}, {-20, 0, 0}, {29, 29, 29}};
    for (const Case& c : cases) {
        slider->SetPosition(c.value);
        EXPECT_EQ(slider->KnobLeft(), c.knobLeft) << c.value;
        EXPECT_EQ(slider->Position(), c.position) << c.value;
    }
    slider->SetRaiseWhileDragging(true);
    slider->SetPosition(40);
    Pump();
    EXPECT_TRUE(changed.empty());
}

TEST_F(SliderTest, DragMovesTheKnobClampsAndRaisesOnceOnRelease) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 30);
    EXPECT_EQ(GetCapture(), slider->Handle()) << "a drag past the ends must still reach the control";
    // A press at x 30 puts the knob's centre there: 30 - 4 = 26.
    EXPECT_EQ(slider->KnobLeft(), 26);
    EXPECT_EQ(slider->Position(), 26);
    struct Step {
        int mouseX, knobLeft;
    } steps[] = {{500, 92}, {-40, 0}, {60, 56}, {99, 92}, {3, 0}, {71, 67}};
    for (const Step& s : steps) {
        Send(WM_MOUSEMOVE, MK_LBUTTON, s.mouseX);
        EXPECT_EQ(slider->KnobLeft(), s.knobLeft) << s.mouseX;
        EXPECT_EQ(slider->Position(), s.knobLeft) << s.mouseX;  // 100 pixels: one percent each
    }
    EXPECT_TRUE(changed.empty()) << "nothing while dragging by default";
    Send(WM_LBUTTONUP, 0, 71);
    // One report on release, carrying the last dragged place, 67.
    EXPECT_EQ(changed, std::vector<int>{67});
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(mouseOvers, 0);
}

TEST_F(SliderTest, ClickOnTheTrackPutsTheKnobCentreUnderTheMouse) {
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 70, 9);  // on the bar
    Send(WM_LBUTTONUP, 0, 70, 9);
    // 70 - 4 = 66. The press alone moves the knob, and the release reports it.
    EXPECT_EQ(slider->KnobLeft(), 66);
    EXPECT_EQ(changed, std::vector<int>{66});
}

TEST_F(SliderTest, OnlyTheLeftButtonMovesTheKnob) {
    slider->SetPosition(50);
    // Without MK_LBUTTON, a move leaves the knob where it is.
    Send(WM_MOUSEMOVE, 0, 10);  // hovering
    Send(WM_RBUTTONDOWN, MK_RBUTTON, 10);
    Send(WM_MOUSEMOVE, MK_RBUTTON, 12);
    Send(WM_MBUTTONDOWN, MK_MBUTTON, 10);
    EXPECT_EQ(slider->KnobLeft(), 50);
    EXPECT_EQ(slider->Position(), 50);
    EXPECT_EQ(GetCapture(), nullptr);
    // A release of any button ends a use of the control and reports the position.
    Send(WM_RBUTTONUP, 0, 10);
    EXPECT_EQ(changed, std::vector<int>{50});
}

TEST_F(SliderTest, RaiseWhileDraggingReportsEveryMoveAndNotTheRelease) {
    slider->SetRaiseWhileDragging(true);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 20);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 40);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 400);
    Send(WM_LBUTTONUP, 0, 400);
    // With reporting on, each left-button message that moves the knob reports: the press at 20
    // gives 16, the moves give 36 and 92 (400 is clamped), and the release adds nothing.
    EXPECT_EQ(changed, (std::vector<int>{16, 36, 92}));
}

// An inactive control neither moves the knob nor reports, even with reporting while dragging on.
TEST_F(SliderTest, InactiveControlIgnoresTheMouse) {
    slider->SetPosition(30);
    slider->SetActive(false);
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 80);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 90);
    EXPECT_EQ(slider->KnobLeft(), 30);
    slider->SetRaiseWhileDragging(true);
    Send(WM_MOUSEMOVE, MK_LBUTTON, 90);
    EXPECT_TRUE(changed.empty());
    Send(WM_LBUTTONUP, 0, 90);
}

TEST_F(SliderTest, ResizeTakesTheNewWidthAndKeepsTheKnob) {
    slider->SetPosition(60);
    // After resizing, the knob keeps its pixel place of 60. Only a new SetPosition uses the new
    // width: 60 percent of 200 is 120, and 120 * 100 / 200 gives back 60.
    SetWindowPos(slider->Handle(), nullptr, 0, 0, 200, kH, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(slider->TrackWidth(), 200);
    EXPECT_EQ(slider->KnobLeft(), 60);
    slider->SetPosition(60);
    EXPECT_EQ(slider->KnobLeft(), 120);
    EXPECT_EQ(slider->Position(), 60);
}

TEST_F(SliderTest, EveryPointOfTheControlIsAHit) {
    Show();
    RECT r;
    GetWindowRect(slider->Handle(), &r);
    // Screen points at the top-left corner, above the track and at the bottom-right corner must
    // all answer HTCLIENT and be found by WindowFromPoint. Only then do presses on the see-through
    // parts reach the control.
    for (POINT p : {POINT{r.left, r.top}, POINT{r.left + 50, r.top + 2}, POINT{r.right - 1, r.bottom - 1}}) {
        EXPECT_EQ(SendMessageA(slider->Handle(), WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCLIENT);
        EXPECT_EQ(WindowFromPoint(p), slider->Handle()) << p.x << "," << p.y;
    }
}

TEST_F(SliderTest, RealMouseDragsTheKnobAndReleasesOnce) {
    Show();
    RECT r;
    GetWindowRect(slider->Handle(), &r);
    auto input = [](DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = flags;
        SendInput(1, &in, sizeof in);
    };
    auto moveTo = [&](int x, int y) {
        SetCursorPos(x, y);
        // SetCursorPos alone does not reliably post a move to the window. The zero move through
        // SendInput does.
        input(MOUSEEVENTF_MOVE);  // a zero move, so the position reaches the queue
    };
    // r.left + 30 gives knob left 26, the same as the sent-message drag.
    moveTo(r.left + 30, r.top + 3);  // above the track, on the transparent part
    input(MOUSEEVENTF_LEFTDOWN);
    EXPECT_TRUE(WaitFor([&] { return slider->KnobLeft() == 26; }, 20000)) << slider->KnobLeft();
    // Reaching 92 from a point outside the control shows the capture taken on the press still
    // routes the moves.
    moveTo(r.right + 60, r.top + 3);  // past the right end
    EXPECT_TRUE(WaitFor([&] { return slider->KnobLeft() == 92; }, 20000)) << slider->KnobLeft();
    EXPECT_TRUE(changed.empty());
    input(MOUSEEVENTF_LEFTUP);
    EXPECT_TRUE(WaitFor([&] { return !changed.empty(); }, 20000));
    WaitFor([] { return false; }, 300);  // a second report would show up here
    EXPECT_EQ(changed, std::vector<int>{92});
}

TEST_F(SliderTest, TheParentsPictureShowsThroughAroundTrackAndKnob) {
    // 40 percent on 100 pixels puts the knob at pixel 40.
    slider->SetPosition(40);
    Show();
    auto check = [&](const char* when, int knobLeft) {
        vltest::Shot s = ReadBack();
        vltest::WritePng(s, std::string("slider-") + when + ".png");
        int through = 0, wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The bar takes rows 8 to 11 for a height of 20. Knob pixels inside its one-pixel
                // border must be kKnobFill; the border itself is not checked.
                bool onKnob = x >= knobLeft && x < knobLeft + kSliderKnobWidth;
                bool onBar = y >= 8 && y < 12;
                if (onKnob && x > knobLeft && x < knobLeft + kSliderKnobWidth - 1 && y > 0 && y < kH - 1) {
                    EXPECT_EQ(s.At(x, y), kKnobFill) << when << " knob at " << x << "," << y;
                }
                // Pixels off the knob and off the bar must equal the parent's picture at the same
                // place. Only the first three wrong pixels are reported, but all are counted.
                if (onKnob || onBar) continue;
                if (s.At(x, y) == PictureAt(kX + x, kY + y))
                    ++through;
                else if (wrong++ < 3)
                    ADD_FAILURE() << when << ": pixel " << x << "," << y << " is " << std::hex << s.At(x, y)
                                  << ", the parent's picture there is " << PictureAt(kX + x, kY + y);
            }
        EXPECT_EQ(wrong, 0) << when;
        // More than 1000 of the 2000 pixels must show the picture.
        EXPECT_GT(through, kW * 10) << when;
    };
    check("at-40", 40);
    // The knob moved by the mouse: its old place shows the picture again.
    Send(WM_LBUTTONDOWN, MK_LBUTTON, 84);
    Send(WM_LBUTTONUP, 0, 84);
    // Runs any paint still pending, so the read-back sees the knob at 80.
    UpdateWindow(slider->Handle());
    check("at-80", 80);

    // The same seen on the screen (the display catches up with the window a
    // little later; a generous bound, not a timing).
    RECT r;
    GetWindowRect(slider->Handle(), &r);
    vltest::Shot screen;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 20000;) {
        Pump();
        screen = vltest::CaptureScreenRect(r);
        // Pixel (84, 10) lies inside the knob at 80 on a bar row, so it turns to the knob colour
        // once the screen shows the moved knob.
        if (screen.width == kW && screen.At(84, 10) == kKnobFill) break;
        Sleep(50);
    }
    vltest::WritePng(screen, "slider-screen.png");
    // Stops before At reads from a capture that does not have the control's size.
    ASSERT_EQ(screen.width, kW);
    EXPECT_EQ(screen.At(2, 2), PictureAt(kX + 2, kY + 2));
    EXPECT_EQ(screen.At(84, 10), kKnobFill);
    EXPECT_EQ(screen.At(50, 17), PictureAt(kX + 50, kY + 17));
}

TEST(SliderOnBrush, AClassBrushParentShowsThrough) {
    const COLORREF back = RGB(12, 200, 90);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = CreateSolidBrush(back);
    wc.lpszClassName = "SliderTestBrush";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(WS_EX_TOPMOST, "SliderTestBrush", "", WS_POPUP | WS_CLIPCHILDREN, 1000, 940, 120, 40,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(parent);
    UCTransparentSlider* s = UCTransparentSlider::Create(parent, 1, 10, 10, 80, 20);
    ASSERT_TRUE(s);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    UpdateWindow(parent);
    HDC dc = GetDC(s->Handle());
    // Position 0 puts the knob at 0 .. 8. Points (40, 2) and (79, 19) are off the knob and the bar
    // and must show the brush colour, and (4, 10) is inside the knob.
    EXPECT_EQ(GetPixel(dc, 40, 2), back);
    EXPECT_EQ(GetPixel(dc, 79, 19), back);
    EXPECT_EQ(GetPixel(dc, 4, 10), kKnobFill);
    ReleaseDC(s->Handle(), dc);
    DestroyWindow(parent);
}


// A host that paints its picture in WM_PAINT and answers WM_PRINTCLIENT.
LRESULT CALLBACK PrintClientProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // The erase draws nothing. The picture exists only in WM_PAINT and WM_PRINTCLIENT, so the
        // slider can show it only by asking for WM_PRINTCLIENT.
        case WM_ERASEBKGND: return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            DrawPicture(wnd, BeginPaint(wnd, &ps));
            EndPaint(wnd, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: DrawPicture(wnd, reinterpret_cast<HDC>(wp)); return 0;
        default: return DefWindowProcA(wnd, msg, wp, lp);
    }
}

TEST(SliderOnPrintClient, APaintedPictureShowsThrough) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PrintClientProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SliderTestPrintClient";
    RegisterClassA(&wc);
    HWND parent = CreateWindowExA(WS_EX_TOPMOST, "SliderTestPrintClient", "", WS_POPUP | WS_CLIPCHILDREN, 1130, 940,
                                  120, 40, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(parent);
    // The control sits at (13, 9), so each control pixel is compared with the picture 13 to the
    // right and 9 down.
    UCTransparentSlider* s = UCTransparentSlider::Create(parent, 1, 13, 9, 80, 20);
    ASSERT_TRUE(s);
    ShowWindow(parent, SW_SHOWNOACTIVATE);
    UpdateWindow(parent);
    HDC dc = GetDC(s->Handle());
    // (21, 15) lies right of the knob at 0 .. 8 and below the bar's rows 8 to 11.
    for (POINT p : {POINT{40, 2}, POINT{79, 19}, POINT{21, 15}})
        EXPECT_EQ(GetPixel(dc, p.x, p.y), PictureAt(13 + p.x, 9 + p.y)) << p.x << "," << p.y;
    ReleaseDC(s->Handle(), dc);
    DestroyWindow(parent);
}

}  // namespace
