/*
 * Checks both caption sets. Menu entries a set leaves out keep their designed captions once
 * MenuCaptionAfter applies the set. Image tooltips come in their fixed order, and the German set
 * stores function names while the English one does not.
 */
#include "recorder/vleCaptions.h"

#include <gtest/gtest.h>

using namespace vlpc;

namespace {
std::string Tip(const CaptionSet& s, int image) {
    for (const auto& [i, t] : s.imageTips)
        if (i == image) return t;
    return "<none>";
}
}  // namespace

TEST(Captions, EachLanguageKeepsTheDesignedCaptionsItDoesNotSet) {
    CaptionSet de = GermanCaptions(), en = EnglishCaptions();
    struct Case {
        Menu menu;
        const char* german;
        const char* english;
    } cases[] = {
        {Menu::mnuSaveAs, "Speichern unter...", "Save as..."},
        {Menu::mnuUnload, "Entladen", "Unload"},
        {Menu::mnuDock, "Andocken", "Docking on"},
        {Menu::mnuQuit, "Beenden", "End"},
        {Menu::mnuRename, "Umbennen", "Rename"},
        {Menu::mnuReadMe, "Hilfe", "Verolan Windows PC Recorder help"},
        {Menu::mnuSendEMail, "E-Mail Empfänger", "E-mail recipient"},
        {Menu::mnuInfo, "Info...", "Info..."},
        {Menu::mnuStayOnTop, "Stay on top", "Stay on top"},
    };
    for (const Case& c : cases) {
        // The entry's numeric value is streamed so a failure names which entry differs.
        EXPECT_EQ(MenuCaptionAfter(de, c.menu), c.german) << static_cast<int>(c.menu);
        EXPECT_EQ(MenuCaptionAfter(en, c.menu), c.english) << static_cast<int>(c.menu);
    }
}

TEST(Captions, TooltipsInTheirOrderAndTheFunctionNames) {
    CaptionSet de = GermanCaptions(), en = EnglishCaptions();
    std::vector<int> order;
    for (const auto& [i, t] : de.imageTips) order.push_back(i);
    // Only the German order is compared; the English order is left unchecked.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 4, 5, 6, 8, 9, 7, 3}));
    EXPECT_EQ(Tip(de, 5), "Optionen");
    EXPECT_EQ(Tip(en, 5), "Options");
    EXPECT_EQ(de.settingsKeyTip, "Optionen");
    EXPECT_EQ(en.settingsKeyTip, "Settings");
    EXPECT_EQ(Tip(en, 7), "Drag & Drop into other programs or folders");
    EXPECT_EQ(Tip(de, 4), "Bild an Voxlet anhängen");
    EXPECT_TRUE(de.setsFunctionNames);
    EXPECT_EQ(de.quickBackName, "QuickBack");
    // With this flag false, the English name strings are not checked.
    EXPECT_FALSE(en.setsFunctionNames);
    // Texts reach the ANSI functions as single Windows-1252 bytes.
    EXPECT_EQ(MenuCaptionAfter(de, Menu::nmuClear), "L\xF6schen");
}
