// Layout of the borderless main window: every control placed in proportion
// to the window's inner size. Sizes in twips (1440 per inch), font sizes in
// points; the rectangles are in the window's client coordinates.
#pragma once

#include "recorder/vleKeypad.h"

#include <array>

namespace vlpc {

inline constexpr uint32_t kWindowBackColour = 0xDE9474;  // &HDE9474
inline constexpr uint32_t kPositionTextColour = 0x9D7844;

struct TwipRect {
    double left = 0, top = 0, width = 0, height = 0;
    double Right() const { return left + width; }
    double Bottom() const { return top + height; }
};

struct LayoutInput {
    double innerWidth = 0;   // W
    double innerHeight = 0;  // H
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
    bool xp = true;            // selects the form of keypad button 11
    bool cameraWide = false;   // the webcam image is wider than high
    bool webcamButtonFlag = true;  // WCAMV: the video button is hidden
};

struct LayoutResult {
    TwipRect lblPos, lblPos1, frmVerolan, txtPOName, lblLen, lblDate, lblRecNum, lblVL, imgVL, imgCAM, imgPhoto,
        cmdNEW, cmdNEXT;
    std::array<TwipRect, pad::Count> btnAud;
    std::array<TwipRect, img::Count> btnAudio;
    double posFont = 0, nameFont = 0, lenFont = 0, recNumFont = 0;
    bool videoButtonVisible = false;  // btnAudio(3)
    // btnAud(5) and btnAud(12) are always hidden after a layout.
};

// The layout rules over the inner size.
LayoutResult ArrangeRule(const LayoutInput& in);

// A twip value in pixels (rounded).
int TwipsToPixels(double twips, double twipsPerPixel);

}  // namespace vlpc
