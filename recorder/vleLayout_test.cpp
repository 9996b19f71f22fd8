/*
 * Checks ArrangeRule's rectangles and font sizes against values worked out by hand for a 4000 by
 * 2000 window, also switching the xp, cameraWide and webcamButtonFlag inputs.
 */
#include "recorder/vleLayout.h"

#include <gtest/gtest.h>

using namespace vlpc;

namespace {
// Compares all four edges up to EXPECT_DOUBLE_EQ's tolerance and tags each failure with the
// control's name.
void ExpectRect(const TwipRect& r, double left, double top, double width, double height, const char* what) {
    EXPECT_DOUBLE_EQ(r.left, left) << what;
    EXPECT_DOUBLE_EQ(r.top, top) << what;
    EXPECT_DOUBLE_EQ(r.width, width) << what;
    EXPECT_DOUBLE_EQ(r.height, height) << what;
}
}  // namespace

TEST(ArrangeRule, DisplayAndKeypadColumnAt4000By2000) {
    LayoutInput in;
    in.innerWidth = 4000;
    in.innerHeight = 2000;
    LayoutResult r = ArrangeRule(in);
    ExpectRect(r.lblPos, 50, 50, 2800, 1500, "lblPos");
    EXPECT_DOUBLE_EQ(r.posFont, 10);
    // Left 50 + 2800 + 4000/20, top 2000/20, width 0.2 W, height 1500/10.
    ExpectRect(r.btnAud[0], 3050, 100, 800, 150, "btnAud(0)");
    struct Row {
        int index;
        double top;
    } rows[] = {{1, 270}, {2, 440}, {3, 610}, {4, 780}, {6, 950}};  // 6 takes the row of the hidden 5
    for (const Row& row : rows) EXPECT_DOUBLE_EQ(r.btnAud[row.index].top, row.top) << row.index;
    // Button 11 below button 6: narrower and lower with the XP look.
    ExpectRect(r.btnAud[11], 3050 + (800 - 680) / 2.0, 950 + 20 + 150, 680, 112.5, "btnAud(11) xp");
    in.xp = false;
    // Without xp, button 11 copies button 6's size one row lower: 950 + 20 + 150.
    ExpectRect(ArrangeRule(in).btnAud[11], 3050, 1120, 800, 150, "btnAud(11)");
}

TEST(ArrangeRule, PictureBoxRowNameFieldAndLabels) {
    LayoutInput in;
    in.innerWidth = 4000;
    in.innerHeight = 2000;
    in.twipsPerPixelX = in.twipsPerPixelY = 15;
    LayoutResult r = ArrangeRule(in);
    // The picture box under the display; its row: 9 | 7 ... 8 | 10.
    EXPECT_DOUBLE_EQ(r.frmVerolan.top, 1550);
    EXPECT_DOUBLE_EQ(r.frmVerolan.width, 2800);
    ExpectRect(r.btnAud[9], 50, 1550, 400, 150, "btnAud(9)");
    // Frame-relative 2800 - 400, then shifted by the frame's left edge of 50.
    ExpectRect(r.btnAud[10], 50 + 2400, 1550, 400, 150, "btnAud(10)");
    ExpectRect(r.btnAud[7], 450, 1550, 400, 150, "btnAud(7)");
    ExpectRect(r.btnAud[8], 50 + 2000, 1550, 400, 150, "btnAud(8)");
    // Top 1550 plus a button height of 150; half the frame width; H × 0.1 tall.
    ExpectRect(r.cmdNEW, 50, 1700, 1400, 200, "cmdNEW");
    ExpectRect(r.cmdNEXT, 1450, 1700, 1400, 200, "cmdNEXT");
    EXPECT_DOUBLE_EQ(r.frmVerolan.height, 350);
    // Drag image: 24 px, bottom edge at y0 = round(1500/4 + round(50 + 75)) = 500.
    ExpectRect(r.btnAudio[7], 50 + 140, 500 - 360, 360, 360, "btnAudio(7)");
    ExpectRect(r.txtPOName, 190, 860, 2800 - 2 * 140, 150, "txtPOName");
    EXPECT_DOUBLE_EQ(r.nameFont, 6);  // 150/1440*72/2 = 3.75 -> 4, plus 2
    // Top is the name field's bottom plus half of 0.75 × 150.
    ExpectRect(r.lblLen, 190, 860 + 150 + 56.25, 2520, 112.5, "lblLen");
    EXPECT_DOUBLE_EQ(r.lblDate.top, r.lblLen.Bottom());
    // Right-aligned with the display; top 50 + 0.2 × 150.
    ExpectRect(r.lblRecNum, 50 + 2800 - 2520, 50 + 30, 2520, 150, "lblRecNum");
    // 4:3 picture, and the video button hidden while the webcam flag is set.
    EXPECT_DOUBLE_EQ(r.imgCAM.width, 1400);
    EXPECT_DOUBLE_EQ(r.imgCAM.height, 1050);
    EXPECT_FALSE(r.videoButtonVisible);
    in.cameraWide = true;
    in.webcamButtonFlag = false;
    r = ArrangeRule(in);
    // Wide: 1500/4 high, then widened to 4:3.
    EXPECT_DOUBLE_EQ(r.imgCAM.height, 375);
    EXPECT_DOUBLE_EQ(r.imgCAM.width, 500);
    EXPECT_TRUE(r.videoButtonVisible);
}
