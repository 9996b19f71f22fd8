// The texts of the main window in German and English: menu captions, the
// tooltips of the transport images and of keypad button 11, and the three
// function names the play image shows as its tooltip.
#pragma once

#include <string>
#include <vector>

namespace vlpc {

// Menu entries of the main window (their names as the window's menus use them).
enum class Menu {
    nmuClear, mnuClearDoc, mnuCopy, mnuSaveAs, mnuRename, mnuEncrypt, mnuDecrypt, mnuInsert, mnudel2end,
    mnuDelFStart, mnuLock, mnuSend, mnusendDE, mnusendUK, mnusendUS, mnuSendEMail, mnuStrip, mnuUnload,
    mnuWebcam, mnuWebcamOptions, mnuScreenshot, mnuRemovableDevice, mnuNetworkDrive, mnuDock, mnuUnDock,
    mnuOptions, mnuVideo, mnuHelp, mnuFirstSteps, mnuReadMe, mnuQuit, mnuInfo, mnuMouseTrack, mnuStayOnTop,
    Count
};

// The caption each entry is designed with (partly German, partly English).
const char* DesignedMenuCaption(Menu m);

struct CaptionSet {
    std::vector<std::pair<Menu, std::string>> menus;  // entries the routine sets, in its order
    std::vector<std::pair<int, std::string>> imageTips;  // btnAudio index, in the order 0,1,2,4,5,6,8,9,7,3
    std::string settingsKeyTip;  // btnAud(11)
    bool setsFunctionNames = false;
    std::string playName, pauseName, quickBackName;
};

CaptionSet GermanCaptions();
CaptionSet EnglishCaptions();

// Applies a set over the designed captions: the caption every menu entry then shows.
std::string MenuCaptionAfter(const CaptionSet& set, Menu m);

// Captions of the keypad buttons 0..12 and of the new/next buttons.
struct KeypadCaptions {
    std::string keys[13];
    std::string newButton, nextButton;
};
KeypadCaptions KeypadCaptionsFor(bool german);

// The three function names start-up stores ("Play", "Pause", "Quick back").
struct FunctionNames {
    std::string play = "Play", pause = "Pause", quickBack = "Quick back";
};

}  // namespace vlpc
