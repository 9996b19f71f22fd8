/*
 * Computes the position and size of every main-window control from the window's inner size, plus
 * font sizes and the video button's visibility. Most measures are fractions of W, H or the display
 * label lblPos. Later controls are derived from rectangles set earlier, so the order of steps
 * matters. The picture-box row and its command buttons are first placed relative to the frame,
 * then shifted by its origin in one loop.
 */
#include "recorder/vleLayout.h"

#include <cmath>

namespace vlpc {

namespace {
double Whole(double v) { return std::nearbyint(v); }  // the runtime's rounding: halves to even
}  // namespace

int TwipsToPixels(double twips, double twipsPerPixel) {
    // lround sends halves away from zero, unlike Whole: 22.5 twips at 15 per pixel gives 1.5, so 2
    // pixels.
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

LayoutResult ArrangeRule(const LayoutInput& in) {
    LayoutResult r;
    const double W = in.innerWidth, H = in.innerHeight;
    TwipRect& pos = r.lblPos;
    pos.top = H * 0.025;
    // The left margin reuses the H-based top margin: at 4000 by 2000 both are 50.
    pos.left = pos.top;
    pos.width = W * 0.7;
    pos.height = H * 0.75;
    r.posFont = pos.height / 150;

    // Keypad column 0..6; button 6 takes the row of the hidden button 5.
    for (int i = 0; i <= pad::Delete; ++i) {
        TwipRect& b = r.btnAud[i];
        b.height = pos.height / 10;
        b.left = pos.left + pos.width + W / 20;
        // Buttons after pad::Mms move up one row, so button 6 shares the row of button 5; rows
        // step by 0.01 H plus a height, e.g. tops 100, 270, 440 at H 2000.
        int row = i > pad::Mms ? i - 1 : i;
        b.top = H / 20 + row * (H * 0.01 + b.height);
        b.width = W * 0.2;
    }
    const TwipRect& b6 = r.btnAud[pad::Delete];
    for (int i = pad::Rewind; i <= pad::Extra; ++i) {
        // Button 11 gets this width here, but its size is replaced further down.
        r.btnAud[i].width = b6.width / 2;
        r.btnAud[i].height = pos.height / 10;
    }

    TwipRect& frm = r.frmVerolan;
    frm.top = pos.top + pos.height;
    frm.left = pos.left;
    frm.width = pos.width;

    // Bottom row inside the picture box (its origin added).
    TwipRect& b9 = r.btnAud[pad::ToBeginning];
    TwipRect& b10 = r.btnAud[pad::ToEnd];
    TwipRect& b7 = r.btnAud[pad::Rewind];
    TwipRect& b8 = r.btnAud[pad::FastForward];
    // These coordinates stay relative to the frame until the shifting loop below.
    b9.left = 0;
    b9.top = 0;
    b10.left = frm.width - b9.width;
    b10.top = 0;
    r.lblVL.top = 0;
    r.lblVL.left = b9.left + 2.5 * b9.width;
    r.lblVL.height = b9.height;
    // The label starts 2.5 button widths in and ends at b10's left edge: with frame width 2800 and
    // buttons 400 it spans 1000 to 2400.
    r.lblVL.width = b10.left - 2.5 * b10.width;
    b7.left = b9.left + b9.width;
    b7.top = b9.top;
    b8.left = b10.left - b7.width;
    b8.top = b7.top;

    TwipRect& b11 = r.btnAud[pad::Settings];
    if (in.xp) {
        b11.width = b6.width * 0.85;
        b11.left = b6.left + (b6.width - b11.width) / 2;
        b11.height = b6.height * 0.75;
    } else {
        b11.width = b6.width;
        b11.left = b6.left;
        b11.height = b6.height;
    }
    b11.top = b6.top + H * 0.01 + b6.height;

    // Drag and undock images.
    TwipRect& i7 = r.btnAudio[img::Drag];
    TwipRect& i6 = r.btnAudio[img::Undock];
    i7.width = i7.height = 24 * in.twipsPerPixelX;
    i6.width = i6.height = 23 * in.twipsPerPixelX;
    i7.left = pos.left + pos.width * 0.05;
    // y0 becomes the drag image's bottom edge and, one image height lower, the name field's top.
    const double y0 = Whole(pos.height / 4 + Whole(pos.top + pos.height * 0.05));
    i7.top = y0 - i7.height;
    i6.left = W - i6.width;
    i6.top = 0;

    TwipRect& name = r.txtPOName;
    name.left = Whole(i7.left);
    name.top = Whole(y0 + i7.height);
    // The field is inset from both display sides by the drag image's offset: 2800 - 2*140 = 2520.
    name.width = pos.width - 2 * (name.left - pos.left);
    name.height = pos.height / 10;
    // Twips over 1440, times 72, give points; half of that, rounded, plus 2.
    r.nameFont = std::trunc(Whole(name.height / 1440 * 72 / 2)) + 2;

    TwipRect& len = r.lblLen;
    len.left = name.left;
    len.width = name.width;
    len.height = 0.75 * name.height;
    // The length label starts half its own height below the name field; the date label copies it
    // one height lower.
    len.top = name.top + name.height + len.height / 2;
    r.lenFont = Whole(len.height / 1440 * 72 / 1.5);
    r.lblDate = len;
    r.lblDate.top = len.top + len.height;
    TwipRect& rec = r.lblRecNum;
    rec.width = name.width;
    rec.height = name.height;
    rec.left = pos.left + pos.width - rec.width;
    rec.top = pos.top + 0.2 * rec.height;
    r.recNumFont = r.nameFont;

    // Picture area, anchored at the hidden keypad button 12.
    TwipRect& b12 = r.btnAud[pad::Extra];
    b12.left = i7.left;
    // b12 keeps its height from the keypad loop and anchors the camera image's left edge and the
    // video image.
    b12.top = i7.top - 1.5 * b12.height;
    TwipRect& cam = r.imgCAM;
    cam.left = b12.left + 1.05 * b12.width;
    cam.top = pos.top + H * 0.075;
    if (!in.cameraWide) {
        cam.width = pos.width / 2;
        cam.height = 0.75 * cam.width;
    } else {
        cam.height = pos.height / 4;
        cam.width = cam.height / 3 * 4;
    }
    r.imgPhoto = cam;
    TwipRect& i3 = r.btnAudio[img::Video];
    TwipRect& i4 = r.btnAudio[img::AttachImage];
    i3.width = i3.height = i4.width = i4.height = 28 * in.twipsPerPixelX;
    i4.left = cam.left + cam.width;
    i4.top = cam.top;
    i3.left = b12.left;
    i3.top = b12.top;
    r.videoButtonVisible = !in.webcamButtonFlag;

    // New and next buttons close the picture box.
    TwipRect& nw = r.cmdNEW;
    nw.left = 0;
    nw.top = b8.top + b8.height;
    nw.width = frm.width / 2;
    nw.height = H * 0.1;
    // Taken before the shift below, so it is the new button's frame-relative bottom: 150 + 200 =
    // 350 at H 2000.
    frm.height = nw.top + nw.height;
    r.cmdNEXT = nw;
    r.cmdNEXT.left = nw.left + nw.width;

    // The rows inside the picture box in window coordinates.
    for (TwipRect* t : {&b7, &b8, &b9, &b10, &r.lblVL, &r.cmdNEW, &r.cmdNEXT}) {
        t->left += frm.left;
        t->top += frm.top;
    }

    // Transport images: a row along the bottom of the display, right-aligned.
    const double side = 285;
    const int row[] = {img::ToBeginning, img::Stop, img::Play, img::ToEnd, img::Record, img::Options};
    // The six images are 1.1 sides apart, and the last ends 0.3 side before the display's right
    // edge: at pos.Right() 2850 the first starts at 912.
    double x = pos.Right() - side * 1.1 * (sizeof row / sizeof row[0]) - side * 0.2;
    for (int i : row) {
        TwipRect& t = r.btnAudio[i];
        t.width = t.height = side;
        t.left = x;
        t.top = pos.Bottom() - side * 1.2;
        x += side * 1.1;
    }

    TwipRect& p1 = r.lblPos1;
    p1.height = r.posFont * 20 * 1.4;  // one line of the display font
    p1.left = len.left;
    p1.width = pos.width * 0.45;
    // Sits 1.5 lines above the display's bottom edge, e.g. 1550 - 420 = 1130 at a 10-point font.
    p1.top = pos.top + pos.height - 1.5 * p1.height;

    TwipRect& logo = r.imgVL;
    logo.width = logo.height = r.btnAud[pad::Record].width;
    logo.left = r.btnAud[pad::Record].left;
    logo.top = frm.Bottom() - logo.height;
    return r;
}

}  // namespace vlpc
