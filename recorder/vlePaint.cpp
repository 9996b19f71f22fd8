// The main window's look: control placement from the layout rule, fonts,
// colours of the labels, the drawn keypad keys and the transport images.
#include "recorder/vleWindow.h"

#include "recorder/modIni.h"
#include "recorder/modText.h"
#include "recorder/vleValues.h"

#include <algorithm>
#include <cmath>

namespace vlpc {

namespace {

// A colour with its high bit set names a system colour, whose index in the low byte goes to
// GetSysColor: 0x80000005 gives GetSysColor(5). Any other value is used as the COLORREF itself.
COLORREF Resolve(uint32_t colour) {
    if (colour & 0x80000000u) return GetSysColor(static_cast<int>(colour & 0xFF));
    return static_cast<COLORREF>(colour);
}

}  // namespace

// Converts the twip rectangle to pixels using each axis's own factor. Width and height never drop
// below 1 pixel, so a control the layout shrinks to nothing still gets a valid size.
void vleWindow::Place(HWND control, const TwipRect& r) {
    MoveWindow(control, TwipsToPixels(r.left, tppX_), TwipsToPixels(r.top, tppY_),
               std::max(1, TwipsToPixels(r.width, tppX_)), std::max(1, TwipsToPixels(r.height, tppY_)), TRUE);
}

// The size is clamped to at least 1 point and turned into a negative logical height, which asks
// for character height. For 9 pt at 96 dpi: MulDiv(90, 96, 720) = 12, so the height is -12. The
// new font is sent to the label before the old handle in the slot is deleted, and the slot then
// owns the new one.
void vleWindow::SetLabelFont(HWND label, HFONT& font, double points, bool bold) {
    if (points < 1) points = 1;
    HDC dc = GetDC(wnd_);
    int height = -MulDiv(static_cast<int>(std::lround(points * 10)), GetDeviceCaps(dc, LOGPIXELSY), 720);
    ReleaseDC(wnd_, dc);
    HFONT f = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, DEFAULT_QUALITY,
                          DEFAULT_PITCH, "Arial");
    SendMessageA(label, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    if (font) DeleteObject(font);
    font = f;
}

// Does nothing while the window is missing or minimized. Otherwise it builds the layout input from
// the client size in twips, runs ArrangeRule and keeps the result. It also keeps the picture shape
// it used, so ArrangeForPicture can tell when the shape changes.
void vleWindow::ArrangeControls() {
    if (!wnd_ || IsIconic(wnd_)) return;
    RECT cr;
    GetClientRect(wnd_, &cr);
    LayoutInput in;
    in.innerWidth = cr.right * tppX_;
    in.innerHeight = cr.bottom * tppY_;
    in.twipsPerPixelX = tppX_;
    in.twipsPerPixelY = tppY_;
    in.xp = xp_;
    in.webcamButtonFlag = vle.WebcamButtonFlag;
    in.cameraWide = PictureWide();
    layout_ = ArrangeRule(in);
    layoutWide_ = in.cameraWide;
    const LayoutResult& r = layout_;

    // Everything hidden here stays hidden except lblPos1_ and imgVL_, which are shown again at the
    // end. The record image is not in the show list further down, so it stays hidden.
    for (HWND w : {lblCover_, lblPos1_, lblVL_, imgVL_, btnAudio_[img::Record]}) ShowWindow(w, SW_HIDE);
    SetWindowPos(lblLen_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    Place(lblPos_, r.lblPos);
    posFontSize_ = r.posFont;
    // The position label is only refitted while posFontTag_ is 0. The size is stored in either
    // case.
    if (posFontTag_ == 0) SetLabelFont(lblPos_, posFont_, posFontSize_, true);
    ShowWindow(btnAud_[pad::Mms], SW_HIDE);
    for (int i = 0; i < pad::Count; ++i)
        if (i != pad::Mms) Place(btnAud_[i], r.btnAud[i]);
    // Twips over 20 give points, times 0.55, floored, and at least 6. A 900-twip key gives 45 ×
    // 0.55 = 24.75, so 24 pt. Every key then shares this one font.
    SetLabelFont(btnAud_[0], keyFont_, std::max(6.0, std::floor(r.btnAud[0].height / 20 * 0.55)));
    for (HWND b : btnAud_) SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(keyFont_), TRUE);
    Place(frmVerolan_, r.frmVerolan);
    Place(lblVL_, r.lblVL);
    for (int i = 0; i < img::Count; ++i) Place(btnAudio_[i], r.btnAudio[i]);
    // Raises the drag image above the images it may overlap.
    SetWindowPos(btnAudio_[img::Drag], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Place(txtPOName_, r.txtPOName);
    SetLabelFont(txtPOName_, nameFont_, r.nameFont);
    SetWindowPos(txtPOName_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Place(lblLen_, r.lblLen);
    SetLabelFont(lblLen_, lenFont_, r.lenFont);
    Place(lblDate_, r.lblDate);
    SetLabelFont(lblDate_, dateFont_, r.lenFont);
    Place(lblRecNum_, r.lblRecNum);
    SetLabelFont(lblRecNum_, recNumFont_, r.recNumFont);
    ShowWindow(btnAud_[pad::Extra], SW_HIDE);
    Place(imgCAM_, r.imgCAM);
    Place(imgPhoto_, r.imgPhoto);
    ShowWindow(btnAudio_[img::Video], r.videoButtonVisible ? SW_SHOW : SW_HIDE);
    // While the picture view is open its button stays small in the view's corner.
    if (pictures_ && pictures_->ViewOpen())
        SetWindowPos(btnAudio_[img::Video], HWND_TOP, TwipsToPixels(r.imgCAM.left, tppX_),
                     TwipsToPixels(r.imgCAM.top, tppY_), 16, 16, 0);
    for (int i : {img::Stop, img::Play, img::Options, img::Undock, img::ToBeginning, img::ToEnd})
        ShowWindow(btnAudio_[i], SW_SHOW);
    Place(cmdNEW_, r.cmdNEW);
    Place(cmdNEXT_, r.cmdNEXT);
    // The level bar sits above the position text; its full width is half the name field.
    levelReference_ = r.lblLen.width / tppX_ / 2;
    RECT wr;
    GetWindowRect(wnd_, &wr);
    // The window's outer size, in twips, is stored under H1 and W1 on every layout.
    WriteKey(ini::H1, SizeText((wr.bottom - wr.top) * tppY_));
    WriteKey(ini::W1, SizeText((wr.right - wr.left) * tppX_));
    // A button-state update that waited while the window was minimized is applied only now, after
    // the keys have their new places.
    ApplyPendingButtons();
    std::string name = LowerCase(TrimBlanks(NameField()));
    // A field whose text, trimmed and lower-cased, is "name" stays hidden. For example, "  Name "
    // hides it.
    ShowWindow(txtPOName_, name == "name" ? SW_HIDE : SW_SHOW);
    Place(lblPos1_, r.lblPos1);
    SetLabelFont(lblPos1_, pos1Font_, r.posFont, true);
    ShowWindow(lblPos1_, SW_SHOW);
    SetWindowPos(lblPos1_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    Place(imgVL_, r.imgVL);
    SetToolTip(imgVL_, "Verolan Homepage");
    ShowWindow(imgVL_, SW_SHOW);
    InvalidateRect(imgVL_, nullptr, TRUE);
    InvalidateRect(wnd_, nullptr, TRUE);
}

namespace {
// Only a bitmap wider than it is tall counts as wide. A null handle or a failed GetObjectA gives
// false, and a square picture is not wide.
bool Wide(HBITMAP picture) {
    BITMAP bm{};
    return picture && GetObjectA(picture, sizeof bm, &bm) && bm.bmWidth > bm.bmHeight;
}
}  // namespace

// The picture area's shape follows its picture: the webcam or clipboard
// picture while the view is open, else the dictation's picture.
bool vleWindow::PictureWide() const {
    // The camera picture counts only while imgCAM_ is visible; otherwise the shape comes from the
    // bitmap in imgPhoto_.
    if (pictures_ && IsWindowVisible(imgCAM_)) return Wide(pictures_->CamPicture());
    return Wide(reinterpret_cast<HBITMAP>(SendMessageA(imgPhoto_, STM_GETIMAGE, IMAGE_BITMAP, 0)));
}

void vleWindow::ArrangeForPicture() {
    // A new layout happens only when the shape has flipped since the last ArrangeControls.
    if (PictureWide() != layoutWide_) ArrangeControls();
}

// While the window is minimized the keypad is not laid out: a button-state
// update waits for the next layout (the pointer follows the buttons).
void vleWindow::UpdateButtons(int code) {
    // Without a window the code goes straight to the keypad. While the window is minimized only
    // the latest code is kept, and storing 0 here clears a waiting code.
    if (wnd_ && IsIconic(wnd_)) {
        pendingButtons_ = code;
        return;
    }
    keypad_.UpdateButtons(code);
}

void vleWindow::ApplyPendingButtons() {
    // Zero means nothing waits. The slot is cleared before the keypad call, so the same code is
    // never applied twice.
    if (pendingButtons_ == 0) return;
    int code = pendingButtons_;
    pendingButtons_ = 0;
    // updatingButtons_ is true only for the length of this keypad update.
    updatingButtons_ = true;
    keypad_.UpdateButtons(code);
    updatingButtons_ = false;
}

// The maker's logo: the long form where the keypad column is wide enough,
// the short one otherwise.
void vleWindow::DrawLogo(const DRAWITEMSTRUCT& d) {
    RECT r = d.rcItem;
    // The background is filled before the size check, so even a rectangle too small for the logo
    // is painted over.
    HBRUSH back = CreateSolidBrush(Resolve(kWindowBackColour));
    FillRect(d.hDC, &r, back);
    DeleteObject(back);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w < 4 || h < 4) return;
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(d.hDC, pen);
    HGDIOBJ oldBrush = SelectObject(d.hDC, GetStockObject(NULL_BRUSH));
    RoundRect(d.hDC, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, w / 4, h / 4);
    // Widths from 48 pixels up get the long text. The font height is w/9 for the long text and w/3
    // for the short one, at least 6: w = 90 gives 10 for "Verolan", and w = 30 gives 10 for "VL".
    const bool large = w >= 48;
    const char* text = large ? "Verolan" : "VL";
    int points = large ? std::max(6, w / 9) : std::max(6, w / 3);
    HFONT f = CreateFontA(-points, 0, 0, 0, FW_BOLD, TRUE, 0, 0, ANSI_CHARSET, 0, 0, DEFAULT_QUALITY, DEFAULT_PITCH,
                          "Arial");
    HGDIOBJ oldFont = SelectObject(d.hDC, f);
    SetBkMode(d.hDC, TRANSPARENT);
    SetTextColor(d.hDC, RGB(255, 255, 255));
    DrawTextA(d.hDC, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The saved objects are put back into the DC before the created font and pen are deleted.
    SelectObject(d.hDC, oldFont);
    DeleteObject(f);
    SelectObject(d.hDC, oldBrush);
    SelectObject(d.hDC, oldPen);
    DeleteObject(pen);
}

// The colour is stored in the given slot; a control, when one is passed, is repainted so its brush
// is asked for again.
void vleWindow::SetColour(uint32_t& slot, uint32_t colour, HWND control) {
    slot = colour;
    if (control) InvalidateRect(control, nullptr, TRUE);
}

// Picks a background and text colour by control, with the window colour and white text as the
// default. The brush comes from an 8-slot cache keyed by the resolved colour. The cache owns the
// brushes, so callers must not delete them.
HBRUSH vleWindow::BrushFor(HWND control, HDC dc) {
    uint32_t colour = kWindowBackColour;
    COLORREF text = RGB(255, 255, 255);
    if (control == lblPos_) {
        colour = posBack_;
        text = Resolve(kPositionTextColour);
    } else if (control == lblPos1_) {
        colour = pos1Back_;
        text = Resolve(kPositionTextColour);
    } else if (control == lblLen_) {
        colour = lenBack_;
    } else if (control == lblDate_) {
        colour = dateBack_;
    } else if (control == lblRecNum_) {
        colour = recNumBack_;
    } else if (control == txtPOName_) {
        // Highlighted: it names what the drag image drags out.
        colour = nameHighlight_ && !vle.NameEditing ? RGB(255, 255, 225) : nameBack_;
        text = vle.NameEditing || nameHighlight_ ? RGB(0, 0, 0) : RGB(255, 255, 255);
    } else if (control == shpLevel_) {
        colour = RGB(255, 255, 255);
    } else if (control == imgVL_ || control == lblVL_) {
        text = RGB(255, 255, 255);
    }
    COLORREF c = Resolve(colour);
    SetBkColor(dc, c);
    SetTextColor(dc, text);
    // The lookup compares resolved colours, so a system colour and an equal literal colour share
    // one brush.
    for (int i = 0; i < 8; ++i) {
        if (brushes_[i] && brushColours_[i] == c) return brushes_[i];
    }
    for (int i = 0; i < 8; ++i) {
        if (!brushes_[i]) {
            brushes_[i] = CreateSolidBrush(c);
            brushColours_[i] = c;
            return brushes_[i];
        }
    }
    // Full: the oldest brush makes way.
    DeleteObject(brushes_[0]);
    for (int i = 0; i < 7; ++i) {
        brushes_[i] = brushes_[i + 1];
        brushColours_[i] = brushColours_[i + 1];
    }
    brushes_[7] = CreateSolidBrush(c);
    brushColours_[7] = c;
    return brushes_[7];
}

void vleWindow::DrawKey(const DRAWITEMSTRUCT& d) {
    // The key's index is its control id minus btnAud0. Only the Record key gets key0Back_ as its
    // background.
    int index = static_cast<int>(d.CtlID) - ctl::btnAud0;
    bool enabled = !(d.itemState & ODS_DISABLED);
    COLORREF back = Resolve(index == pad::Record ? key0Back_ : kWindowBackColour);
    HBRUSH b = CreateSolidBrush(back);
    FillRect(d.hDC, &d.rcItem, b);
    DeleteObject(b);
    RECT r = d.rcItem;
    // The edge is drawn sunken while the key is pressed and raised otherwise.
    DrawEdge(d.hDC, &r, (d.itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    char text[64] = {};
    GetWindowTextA(d.hwndItem, text, sizeof text);
    SetBkMode(d.hDC, TRANSPARENT);
    SetTextColor(d.hDC, enabled ? RGB(0, 0, 0) : RGB(200, 212, 240));
    DrawTextA(d.hDC, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (d.itemState & ODS_FOCUS) {
        InflateRect(&r, -3, -3);
        DrawFocusRect(d.hDC, &r);
    }
}

void vleWindow::PaintImage(HWND img, HDC dc) {
    // Every image except Undock, AttachImage and Video sits on the position display's background
    // colour.
    int index = GetDlgCtrlID(img) - ctl::btnAudio0;
    RECT r;
    GetClientRect(img, &r);
    bool onDisplay = index != img::Undock && index != img::AttachImage && index != img::Video;
    HBRUSH back = CreateSolidBrush(Resolve(onDisplay ? posBack_ : kWindowBackColour));
    FillRect(dc, &r, back);
    DeleteObject(back);
    const bool enabled = IsWindowEnabled(img) != FALSE;
    COLORREF ink = enabled ? RGB(255, 255, 255) : RGB(150, 150, 150);
    if (index == img::Record) ink = RGB(220, 0, 0);
    HBRUSH inkBrush = CreateSolidBrush(ink);
    HPEN pen = CreatePen(PS_SOLID, 2, ink);
    HGDIOBJ oldBrush = SelectObject(dc, inkBrush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // The margin is a fifth of the shorter side, at least 2. A 30×20 image gives m = 4.
    const int w = r.right, h = r.bottom, m = std::max(2, std::min(w, h) / 5);
    // The base of the triangle is a vertical edge at x0 (pointing right) or x1 (pointing left),
    // with the tip at mid-height on the other x.
    auto tri = [&](int x0, int x1, bool right) {
        POINT p[3] = {{right ? x0 : x1, m}, {right ? x0 : x1, h - m}, {right ? x1 : x0, h / 2}};
        Polygon(dc, p, 3);
    };
    // While playAlternate_ is set, the Play image is drawn as case -1 instead.
    switch (index == img::Play && playAlternate_ ? -1 : index) {
        case img::Record: Ellipse(dc, m, m, w - m, h - m); break;
        case img::Stop: Rectangle(dc, m, m, w - m, h - m); break;
        case img::Play: tri(m, w - m, true); break;
        case -1:  // replay: back to the last seconds
            tri(m, w / 2, false);
            tri(w / 2, w - m, true);
            break;
        case img::ToBeginning:
            // A 3-pixel bar at the left, then a triangle pointing left toward it.
            Rectangle(dc, m, m, m + 3, h - m);
            tri(m + 3, w - m, false);
            break;
        case img::ToEnd:
            tri(m, w - m - 3, true);
            Rectangle(dc, w - m - 3, m, w - m, h - m);
            break;
        case img::Drag: {
            // A sheet with a folded corner: the dictation to drag out.
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, m, m / 2, w - m, h - m / 2);
            MoveToEx(dc, w - m - w / 4, m / 2, nullptr);
            LineTo(dc, w - m - w / 4, m / 2 + h / 4);
            LineTo(dc, w - m, m / 2 + h / 4);
            break;
        }
        case img::Options:
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            Ellipse(dc, m, m, w - m, h - m);
            Ellipse(dc, w / 2 - 2, h / 2 - 2, w / 2 + 2, h / 2 + 2);
            break;
        case img::Undock:
            MoveToEx(dc, m, m, nullptr);
            LineTo(dc, w - m, h - m);
            MoveToEx(dc, w - m, m, nullptr);
            LineTo(dc, m, h - m);
            break;
        // Any image not listed above is drawn as an outlined square.
        default:
            SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, m, m, w - m, h - m);
            break;
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(inkBrush);
    DeleteObject(pen);
}


// The whole client area is filled with the window colour.
void vleWindow::EraseBackground(HDC dc) {
    RECT r;
    GetClientRect(wnd_, &r);
    HBRUSH b = CreateSolidBrush(Resolve(kWindowBackColour));
    FillRect(dc, &r, b);
    DeleteObject(b);
}

}  // namespace vlpc
