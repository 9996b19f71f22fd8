/*
 * Holds the recorder's menu captions and image tooltips in German and English and builds from them
 * the caption set for each language. Each menu row keeps the designed caption beside the two
 * translations, and a missing translation leaves that menu out of the set, so MenuCaptionAfter
 * falls back to the designed text. Keypad captions and the New and Next button names come from
 * fixed arrays chosen by the same German flag.
 */
#include "recorder/vleCaptions.h"

namespace vlpc {

namespace {
// designed is the caption a menu has before either language routine runs, and DesignedMenuCaption
// returns it.
struct MenuRow {
    Menu menu;
    const char* designed;
    const char* german;   // nullptr: not set by the German routine
    const char* english;  // nullptr: not set by the English routine
};

const MenuRow kMenus[] = {
    {Menu::nmuClear, "Löschen", "Löschen", "Delete"},
    {Menu::mnuClearDoc, "Löschen", "Löschen", "Delete"},
    {Menu::mnuCopy, "Kopieren", "Kopieren", "Copy"},
    {Menu::mnuSaveAs, "Save as...", "Speichern unter...", nullptr},
    {Menu::mnuRename, "Rename", "Umbennen", "Rename"},
    {Menu::mnuEncrypt, "Encrypt", "Verschlüsseln", "Encrypt"},
    {Menu::mnuDecrypt, "Decrypt", "Entschlüsseln", "Decrypt"},
    {Menu::mnuInsert, "Insert at position", "An Position Diktat einfügen", "Insert at position"},
    {Menu::mnudel2end, "Delete from position to end", "Ab Position bis Diktatende löschen", "Delete from position to end"},
    {Menu::mnuDelFStart, "Delete from beginning to position", "Ab Diktatanfang bis Position löschen",
     "Delete from beginning to position"},
    {Menu::mnuLock, "Lock", "Verriegeln", "Lock"},
    {Menu::mnuSend, "Senden an", "Senden an", "Send to"},
    {Menu::mnusendDE, "Deutsch", "Deutsch", "German"},
    {Menu::mnusendUK, "Englisch (UK)", "Englisch (UK)", "English (UK)"},
    {Menu::mnusendUS, "Englisch (US)", "Englisch (US)", "English (US)"},
    {Menu::mnuSendEMail, "E-mail recipient", "E-Mail Empfänger", "E-mail recipient"},
    {Menu::mnuStrip, "Scribano", "Scribano", "Scribano"},
    {Menu::mnuUnload, "Unload", "Entladen", nullptr},
    {Menu::mnuWebcam, "Webcam capture", "Webcam einschalten", "Webcam capture"},
    {Menu::mnuWebcamOptions, "Webcam options", "Webcam Optionen", "Webcam options"},
    {Menu::mnuScreenshot, "Screenshot capture", "Screenshots erkennen", "Screenshot capture"},
    {Menu::mnuRemovableDevice, "Windows smartphone", "Windows-Handy", "Windows smartphone"},
    {Menu::mnuNetworkDrive, "Network folder", "Netzwerkordner", "Network folder"},
    {Menu::mnuDock, "Andocken", nullptr, "Docking on"},
    {Menu::mnuUnDock, "Abdocken", nullptr, "Docking off"},
    {Menu::mnuOptions, "Optionen", nullptr, "Options"},
    {Menu::mnuVideo, "Webcam ein", nullptr, "Webcam on"},
    {Menu::mnuHelp, "Hilfe", nullptr, "Help"},
    {Menu::mnuFirstSteps, "Erste Schritte", nullptr, "First steps"},
    {Menu::mnuReadMe, "Hilfe", nullptr, "Verolan Windows PC Recorder help"},
    {Menu::mnuQuit, "Beenden", nullptr, "End"},
    {Menu::mnuInfo, "Info...", nullptr, nullptr},
    {Menu::mnuMouseTrack, "Mouse Tracking", nullptr, nullptr},
    {Menu::mnuStayOnTop, "Stay on top", nullptr, nullptr},
};

// image is the index the tooltip belongs to, and every row has a text in both languages.
struct TipRow {
    int image;
    const char* german;
    const char* english;
};

// In the order the routines set them.
const TipRow kTips[] = {
    {0, "Aufnahme", "Record"},
    {1, "Stop", "Stop"},
    {2, "Wiedergabe", "Play"},
    {4, "Bild an Voxlet anhängen", "Attach image to voxlet"},
    {5, "Optionen", "Options"},
    {6, "Vom Fenster abdocken", "Undock this window"},
    {8, "Zum Anfang", "To beginning"},
    {9, "Zum Ende", "To end"},
    {7, "mit Drag & Drop in andere Programme oder Ordner ziehen", "Drag & Drop into other programs or folders"},
    {3, "Bild oder Screenshot per Mausklick hinzufügen (Optionen mit rechter Maustaste)",
     "Click to attach video or screenshot (right-click for options)"},
};

// Both languages use the same rows, so the two sets have the same tips in the same order and
// differ in their menu lists only where a row lacks one translation.
CaptionSet Build(bool german) {
    CaptionSet s;
    for (const MenuRow& r : kMenus) {
        const char* t = german ? r.german : r.english;
        if (t) s.menus.emplace_back(r.menu, t);
    }
    for (const TipRow& t : kTips) s.imageTips.emplace_back(t.image, german ? t.german : t.english);
    s.settingsKeyTip = german ? "Optionen" : "Settings";
    // Only the German set turns on the function names; the English set leaves them at CaptionSet's
    // defaults.
    if (german) {
        s.setsFunctionNames = true;
        s.playName = "Wiedergabe";
        s.pauseName = "Pause";
        s.quickBackName = "QuickBack";
    }
    return s;
}
}  // namespace

const char* DesignedMenuCaption(Menu m) {
    for (const MenuRow& r : kMenus)
        if (r.menu == m) return r.designed;
    // Empty for a menu that has no row in the table.
    return "";
}

KeypadCaptions KeypadCaptionsFor(bool german) {
    static const char* const de[13] = {"1 Aufnahme", "2 Stop", "3 Wiedergabe", "4 Name", "5 Senden", "6 MMS",
                                       "7 Löschen", "<<", ">>", "|<", ">|", "0 Optionen", ""};
    static const char* const en[13] = {"1 Record", "2 Stop", "3 Play", "4 Name", "5 Send", "6 MMS",
                                       "7 Delete", "<<", ">>", "|<", ">|", "0 Settings", ""};
    KeypadCaptions k;
    // Index i is the same key in both arrays, and the thirteenth caption is empty in both.
    for (int i = 0; i < 13; ++i) k.keys[i] = german ? de[i] : en[i];
    k.newButton = german ? "Neu" : "New";
    k.nextButton = german ? "Nächstes" : "Next";
    return k;
}

// Each call builds a new set from the tables.
CaptionSet GermanCaptions() { return Build(true); }
CaptionSet EnglishCaptions() { return Build(false); }

// Starts from the designed caption and takes the last text the set has for m. For example, mnuDock
// gives "Docking on" with the English set but stays "Andocken" with the German set, whose row has
// no text for it.
std::string MenuCaptionAfter(const CaptionSet& set, Menu m) {
    std::string caption = DesignedMenuCaption(m);
    for (const auto& [menu, text] : set.menus)
        if (menu == m) caption = text;
    return caption;
}

}  // namespace vlpc
