/*
 * Implements a slider drawn over its parent's background: a sunken bar across the middle and a
 * filled knob that the left mouse button drags. Free geometry functions convert between the knob's
 * left edge, a mouse x and a percent position. The window object sits in GWLP_USERDATA from
 * WM_NCCREATE to WM_NCDESTROY, and PlaceKnob keeps knobLeft_, position_ and layout_ in step.
 * ChangedPosition runs either on every drag step or once at button release, as raiseWhileDragging_
 * selects.
 */
#include "recorder/UCTransparentSlider.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vlpc {

// ---------------------------------------------------------------- geometry

SliderLayout LayoutSlider(int innerW, int innerH, int knobLeft, int knobWidth, int barHeight) {
    SliderLayout l;
    l.trackWidth = innerW;
    // The bar is centred vertically; innerH 21 and barHeight 4 give barTop 10 - 2 = 8, so the bar
    // spans rows 8 to 12.
    int barTop = innerH / 2 - barHeight / 2;
    l.bar = RECT{0, barTop, innerW, barTop + barHeight};
    // The knob always spans the full inner height.
    l.knob = RECT{knobLeft, 0, knobLeft + knobWidth, innerH};
    return l;
}

int ClampKnobLeft(int x, int trackWidth, int knobWidth) {
    // The upper bound first: a control narrower than its knob keeps the knob
    // at the left edge rather than off it.
    x = std::min(x, trackWidth - knobWidth);
    return std::max(x, 0);
}

int KnobLeftForPercent(int value, int trackWidth, int knobWidth) {
    // trackWidth * value is exact in a double, so halves are exact too.
    double x = std::floor(static_cast<double>(trackWidth) * value / 100.0 + 0.5);
    double hi = static_cast<double>(trackWidth) - knobWidth;
    if (x > hi) x = hi;
    if (x < 0) x = 0;
    return static_cast<int>(x);
}

int KnobLeftForMouse(int mouseX, int trackWidth, int knobWidth) {
    // Centres the knob under the pointer; 64-bit arithmetic keeps far-off captured positions from
    // overflowing. A knob 10 wide at mouseX 3 gives -2, clamped to 0.
    int64_t x = static_cast<int64_t>(mouseX) - knobWidth / 2;
    x = std::min<int64_t>(x, static_cast<int64_t>(trackWidth) - knobWidth);
    return static_cast<int>(std::max<int64_t>(x, 0));
}

int PercentForKnobLeft(int x, int trackWidth) {
    if (trackWidth <= 0) return 0;
    // Whole numbers, so that 29 of 100 pixels reads 29 and not 28.999...
    return static_cast<int>(static_cast<int64_t>(x) * 100 / trackWidth);
}

// ---------------------------------------------------------------- window

bool UCTransparentSlider::Register(HINSTANCE inst) {
    WNDCLASSA existing{};
    // A class already registered for this instance is reused, so each Create after the first skips
    // registration.
    if (GetClassInfoA(inst, kSliderClass, &existing)) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kSliderClass;  // no brush: the parent's background is drawn instead
    return RegisterClassA(&wc) != 0;
}

UCTransparentSlider* UCTransparentSlider::Create(HWND parent, int id, int x, int y, int w, int h) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    if (!Register(inst)) return nullptr;
    // WS_EX_TRANSPARENT lets sibling windows underneath paint before this control.
    HWND wnd = CreateWindowExA(WS_EX_TRANSPARENT, kSliderClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, w,
                               h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst, nullptr);
    // The object was created during WM_NCCREATE inside CreateWindowExA, so FromHandle already
    // finds it.
    return wnd ? FromHandle(wnd) : nullptr;
}

UCTransparentSlider* UCTransparentSlider::FromHandle(HWND wnd) {
    char cls[64] = {};
    // The class name is checked first, so a handle of any other window yields null rather than its
    // user data.
    if (!wnd || !GetClassNameA(wnd, cls, sizeof cls) || lstrcmpiA(cls, kSliderClass) != 0) return nullptr;
    return reinterpret_cast<UCTransparentSlider*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
}

UCTransparentSlider::UCTransparentSlider(HWND wnd) : wnd_(wnd) {
    // Initialisation: active, knob at the left edge, laid out.
    active_ = true;
    knobLeft_ = 0;
    Layout();
}

LRESULT CALLBACK UCTransparentSlider::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages that arrive before WM_NCCREATE find no object and go to DefWindowProcA.
    auto* self = reinterpret_cast<UCTransparentSlider*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (msg == WM_NCCREATE && !self) {
        // The window owns this object; it is deleted at WM_NCDESTROY, the last message the window
        // receives.
        self = new UCTransparentSlider(wnd);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (!self) return DefWindowProcA(wnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        // The user data is cleared before the delete, so no message can reach the freed object.
        SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
        delete self;
        return DefWindowProcA(wnd, msg, wp, lp);
    }
    return self->OnMessage(msg, wp, lp);
}

LRESULT UCTransparentSlider::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_NCHITTEST: {
            // The control has no background, yet every point of it takes the mouse.
            LRESULT hit = DefWindowProcA(wnd_, msg, wp, lp);
            return (hit == HTNOWHERE || hit == HTTRANSPARENT) ? HTCLIENT : hit;
        }
        case WM_SIZE:
            Layout();
            // No erase is requested, since Paint covers every pixel of the client area.
            InvalidateRect(wnd_, nullptr, FALSE);
            return 0;
        case WM_ERASEBKGND: return 1;  // the paint draws the parent's background
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(wnd_, &ps);
            Paint(dc);
            EndPaint(wnd_, &ps);
            return 0;
        }
        // Draws straight into the DC passed in wParam when the window is asked to print itself.
        case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(wp)); return 0;
        case WM_LBUTTONDOWN:
            // Held so that a drag past either end still reaches the control and clamps.
            SetCapture(wnd_);
            // A click moves the knob's centre to the pointer before any drag.
            MoveKnobTo(GET_X_LPARAM(lp));
            return 0;
        case WM_MOUSEMOVE:
            // The knob moves only while the left button is held; with the capture this covers
            // points outside the control too.
            if (wp & MK_LBUTTON) MoveKnobTo(GET_X_LPARAM(lp));
            return 0;
        case WM_LBUTTONUP:
            if (GetCapture() == wnd_) ReleaseCapture();
            // A left release frees the capture and, when raiseWhileDragging_ is off, reports the
            // change once.
            RaiseChanged();
            return 0;
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            // Any release ends a use of the control; only the left button moves the knob.
            RaiseChanged();
            return 0;
        default: return DefWindowProcA(wnd_, msg, wp, lp);
    }
}

void UCTransparentSlider::RaiseChanged() {
    // With raiseWhileDragging_ on, MoveKnobTo has already reported each step, so a release reports
    // nothing.
    if (!raiseWhileDragging_ && ChangedPosition) ChangedPosition();
}

void UCTransparentSlider::Layout() {
    RECT r{};
    GetClientRect(wnd_, &r);
    // The knob keeps its left edge across a resize, while trackWidth_ follows the new client
    // width.
    layout_ = LayoutSlider(r.right - r.left, r.bottom - r.top, knobLeft_);
    trackWidth_ = layout_.trackWidth;
}

void UCTransparentSlider::PlaceKnob(int x) {
    // Stores the edge, derives position_ from it, then rebuilds layout_ so that the next paint
    // shows the knob there.
    knobLeft_ = x;
    position_ = PercentForKnobLeft(x, trackWidth_);
    Layout();
    InvalidateRect(wnd_, nullptr, FALSE);
}

void UCTransparentSlider::SetPosition(int value) {
    // position_ is derived back from the clamped, rounded edge, so it can differ from value: 100
    // on a 150 pixel track with a knob 10 wide gives x 140 and position_ 93.
    PlaceKnob(KnobLeftForPercent(value, trackWidth_, kSliderKnobWidth));
}

void UCTransparentSlider::MoveKnobTo(int mouseX) {
    // An inactive slider ignores the mouse, though SetPosition still moves the knob.
    if (!active_) return;
    PlaceKnob(KnobLeftForMouse(mouseX, trackWidth_, kSliderKnobWidth));
    // Reports on every move when raiseWhileDragging_ is set, including the first click.
    if (raiseWhileDragging_ && active_ && ChangedPosition) ChangedPosition();
}

// ---------------------------------------------------------------- painting

void UCTransparentSlider::PaintParentBackground(HDC dc) {
    HWND parent = GetParent(wnd_);
    if (!parent) return;
    POINT origin{0, 0};
    // This control's top-left corner in the parent's client coordinates.
    MapWindowPoints(wnd_, parent, &origin, 1);
    // The parent paints in its own coordinates; pattern brushes stay aligned.
    POINT oldOrg, oldBrush;
    // Shifting by minus that origin makes what the parent draws at that point land at 0,0 in this
    // DC.
    SetViewportOrgEx(dc, -origin.x, -origin.y, &oldOrg);
    SetBrushOrgEx(dc, -origin.x, -origin.y, &oldBrush);
    // Both erase and print are sent, so a parent that only fills a background and one that paints
    // content both show.
    SendMessageA(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessageA(parent, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    SetBrushOrgEx(dc, oldBrush.x, oldBrush.y, nullptr);
    // Origins go back in reverse order, before the control draws its own parts.
    SetViewportOrgEx(dc, oldOrg.x, oldOrg.y, nullptr);
}

void UCTransparentSlider::Paint(HDC target) {
    RECT r{};
    GetClientRect(wnd_, &r);
    int w = r.right, h = r.bottom;
    // Nothing is drawn at zero width or height.
    if (w <= 0 || h <= 0) return;
    // Drawn off screen first so a moving knob does not flicker.
    HDC dc = CreateCompatibleDC(target);
    HBITMAP bmp = CreateCompatibleBitmap(target, w, h);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    // SaveDC and RestoreDC undo whatever state the parent's handlers leave in the memory DC.
    int saved = SaveDC(dc);
    PaintParentBackground(dc);
    RestoreDC(dc, saved);

    RECT bar = layout_.bar;
    // Only the outer sunken border is drawn, one pixel round the bar.
    DrawEdge(dc, &bar, BDR_SUNKENOUTER, BF_RECT);

    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_INACTIVECAPTIONTEXT));  // 0x80000013
    HBRUSH fill = CreateSolidBrush(RGB(68, 120, 157));                         // 0x9D7844
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, fill);
    Rectangle(dc, layout_.knob.left, layout_.knob.top, layout_.knob.right, layout_.knob.bottom);
    // The old pen and brush are selected back before their replacements are deleted, since GDI
    // objects still selected into a DC should not be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(fill);
    DeleteObject(pen);

    // One copy replaces the whole client area of the target at once.
    BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    // The bitmap is deselected before it and the memory DC are freed.
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
}

}  // namespace vlpc
