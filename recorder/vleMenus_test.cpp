#include "recorder/vleMenus.h"

#include "recorder/ApiSupport.h"
#include "recorder/clsSystray.h"
#include "recorder/modSound.h"
#include "recorder/testing/WindowFixture.h"
#include "recorder/UCTransparentSlider.h"
#include "recorder/vleDictation.h"
#include "recorder/vleTransport.h"
#include "recorder/vleKeypad.h"
#include "recorder/vleValues.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

namespace {

using namespace vlpc;
using vltest::Text;
using vltest::WindowTest;

// ---------------------------------------------------------------- rules

TEST(PositionMenu, ItemsByState) {
    struct {
        bool pending;
        double len, pos;
        int32_t recordable;
        bool insert, toEnd, fromStart;
    } cases[] = {
        {false, 0, 0, 900, false, false, false},         // empty dictation: nothing
        {true, 60000, 30000, 900, false, false, false},  // an update waits: nothing
        {false, 60000, 0, 900, true, true, false},       // at the start
        {false, 60000, 250, 900, true, true, false},
        {false, 60000, 251, 900, true, true, true},
        {false, 60000, 30000, 900, true, true, true},    // in the middle
        {false, 60000, 59850, 900, false, false, true},  // within 150 ms of the end
        {false, 60000, 59849, 900, true, true, true},
        {false, 60000, 30000, 60, false, true, true},    // the disk holds no more than the dictation
        {false, 60000, 30000, 61, true, true, true},
    };
    for (auto& c : cases) {
        PositionMenuItems m = PositionMenuRule(c.pending, c.len, c.pos, c.recordable);
        EXPECT_EQ(m.insert, c.insert) << c.len << " " << c.pos << " " << c.recordable;
        EXPECT_EQ(m.deleteToEnd, c.toEnd) << c.pos;
        EXPECT_EQ(m.deleteFromStart, c.fromStart) << c.pos;
    }
}

TEST(PositionMenu, DeleteRanges) {
    EXPECT_EQ(DeletePartRange(true, 1234.4, 60000.6), "1234#60001");
    EXPECT_EQ(DeletePartRange(false, 1234.5, 60000), "0#1235");
}

// ---------------------------------------------------------------- the window

class MenuTest : public WindowTest {
protected:
    // The pointer stays where it is: other tests on the display use the mouse.
    void SetUp() override {
        WindowTest::SetUp();
        place = {20, 870};
        WriteKey(ini::MTRACK, "0");
    }
    void TearDown() override {
        WindowTest::TearDown();
        MouseTracking = true;
    }
    void Command(vlpc::Menu m) {
        SendMessageA(window->Handle(), WM_COMMAND, MAKEWPARAM(ctl::menuBase + static_cast<int>(m), 0), 0);
    }
    // A dictation file with sound, open in the window (the fake kernel plays its part).
    std::string OpenDictation(const char* name, double seconds, double posMs) {
        std::string path = dir + "\\" + name + ".wav";
        std::ofstream(path, std::ios::binary) << std::string(44 + 100, '\0');
        kernel.SetFile(1, seconds, 1, 22050);
        OpenSoundFile(path);
        kernel.SetPosition(posMs);
        kernel.ClearLog();
        return path;
    }
    bool Present(vlpc::Menu m) { return window->MenuItemPresent(m); }
    // The panel shows away from the other tests' windows (they read the screen).
    void MovePanelAside() {
        SetWindowPos(window->Options()->Handle(), nullptr, 10, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
};

TEST_F(MenuTest, PositionMenuShowsOnlyWhatItCanDo) {
    Load(kLangEnglish);
    window->PreparePositionMenu();
    EXPECT_FALSE(Present(Menu::mnuInsert));
    EXPECT_FALSE(Present(Menu::mnudel2end));
    EXPECT_FALSE(Present(Menu::mnuDelFStart));
    EXPECT_TRUE(Present(Menu::mnuCopy));

    OpenDictation("middle", 60, 30000);
    window->PreparePositionMenu();
    EXPECT_TRUE(Present(Menu::mnuInsert));
    EXPECT_TRUE(Present(Menu::mnudel2end));
    EXPECT_TRUE(Present(Menu::mnuDelFStart));
    // Back in, they keep their captions and their order at the top.
    char buf[64] = {};
    GetMenuStringA(window->MenuHandle(), ctl::menuBase + static_cast<int>(Menu::mnuInsert), buf, sizeof buf, MF_BYCOMMAND);
    EXPECT_STREQ(buf, DesignedMenuCaption(Menu::mnuInsert));

    kernel.SetPosition(59900);
    window->PreparePositionMenu();
    EXPECT_FALSE(Present(Menu::mnuInsert));
    EXPECT_FALSE(Present(Menu::mnudel2end));
    EXPECT_TRUE(Present(Menu::mnuDelFStart));
}

TEST_F(MenuTest, SoundPartDeletionSendsTheRangeAndGoesToTheStart) {
    Load(kLangEnglish);
    OpenDictation("cut", 60, 12345);
    tmrPosCheck.SetEnabled(true);
    Command(Menu::mnuDelFStart);
    std::vector<vlfake::FakeCall> calls = kernel.CommandCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].code, 18);
    EXPECT_STREQ(calls[0].text, "0#12345");
    EXPECT_TRUE(tmrPosCheck.Enabled());  // back in its noted state

    kernel.ClearLog();
    kernel.SetPosition(2000);
    tmrPosCheck.SetEnabled(false);
    Command(Menu::mnudel2end);
    calls = kernel.CommandCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_STREQ(calls[0].text, "2000#60000");
    EXPECT_FALSE(tmrPosCheck.Enabled());
    // "bof" follows: the position goes to 0.
    bool toStart = false;
    for (const vlfake::FakeCall& c : calls)
        if (c.code == 7 && std::string(c.text) == "0") toStart = true;
    EXPECT_TRUE(toStart);
}

TEST_F(MenuTest, InsertLockCopyAndClearPicture) {
    Load(kLangEnglish);
    std::string path = OpenDictation("doc", 10, 3000);
    Command(Menu::mnuInsert);
    EXPECT_NE(kernel.Commands().find("259"), std::string::npos);  // "recins" records inserting
    EXPECT_TRUE(vle.InsertArmed);

    Command(Menu::mnuLock);
    EXPECT_TRUE(window->Locked());
    EXPECT_FALSE(IsWindowVisible(window->Control(ctl::lblCover)));

    Command(Menu::mnuCopy);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE h = GetClipboardData(CF_TEXT);
    std::string clip = h ? static_cast<const char*>(GlobalLock(h)) : "";
    if (h) GlobalUnlock(h);
    CloseClipboard();
    EXPECT_EQ(clip, path);

    std::string bmp = dir + "\\doc.bmp", avi = dir + "\\doc.avi";
    std::ofstream(bmp) << "BM";
    std::ofstream(avi) << "RIFF";
    Command(Menu::mnuClearDoc);
    EXPECT_FALSE(FileExists(bmp));
    EXPECT_FALSE(FileExists(avi));
    EXPECT_TRUE(FileExists(path));  // the dictation itself stays
    Command(Menu::mnuClearDoc);     // nothing left to remove: nothing happens
    EXPECT_TRUE(FileExists(path));
}

TEST_F(MenuTest, SaveAsGoesOnWithTheCopy) {
    Load(kLangEnglish);
    std::vector<std::string> messages;
    window->MessageSink = [&](const std::string& t, bool) { messages.push_back(t); };
    std::string path = OpenDictation("first", 5, 0);
    std::string chosen = dir + "\\copy.wav";
    std::string proposed;
    window->AskSaveAsName = [&](const std::string& p) {
        proposed = p;
        return chosen;
    };
    Command(Menu::mnuSaveAs);
    EXPECT_EQ(proposed, path);
    EXPECT_TRUE(FileExists(chosen));
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(vle.CurrentSoundFile, chosen);

    // The same name or a cancelled dialog changes nothing.
    kernel.ClearLog();
    window->AskSaveAsName = [&](const std::string&) { return std::string(); };
    Command(Menu::mnuSaveAs);
    EXPECT_EQ(kernel.Commands(), "");
    EXPECT_EQ(vle.CurrentSoundFile, chosen);

    // A copy that fails: the recorder stays on its dictation and says so.
    window->AskSaveAsName = [&](const std::string&) { return dir + "\\no such folder\\x.wav"; };
    Command(Menu::mnuSaveAs);
    EXPECT_EQ(vle.CurrentSoundFile, chosen);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be saved"), std::string::npos);

    // A name that is no .wav is refused before anything is closed or copied:
    // the recorder stays on its dictation and the record key goes on with it.
    for (const char* name : {"\\copy.mp3", "\\copy", "\\copy.wav.txt"}) {
        kernel.ClearLog();
        window->AskSaveAsName = [&](const std::string&) { return dir + name; };
        Command(Menu::mnuSaveAs);
        EXPECT_EQ(vle.CurrentSoundFile, chosen) << name;
        EXPECT_FALSE(FileExists(dir + name)) << name;
        EXPECT_EQ(kernel.Commands(), "") << name;
        EXPECT_NE(messages.back().find(".wav file only"), std::string::npos) << messages.back();
        EXPECT_NE(messages.back().find(dir + name), std::string::npos) << messages.back();
    }
    EXPECT_EQ(messages.size(), 4u);
}

// Save As over a file on a disk too full for the copy (a small disk of the
// test's own): the chosen file keeps what it held, byte for byte, no work
// file is left, the recorder stays on its dictation, and one message says
// what could not be saved and why.
TEST_F(MenuTest, SaveAsOverAFileOnAFullDiskKeepsThatFile) {
    vl::test::TestDisk disk(folder + "\\small", 128);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    const std::string chosen = folder + "\\small\\Brief.wav";
    const vl::test::Bytes before = vl::test::PcmWave(vl::test::ByteSeries(30000, [](size_t i) { return uint8_t(i * 7); }));
    vl::test::WriteAll(chosen, before);
    ASSERT_TRUE(vl::test::FillDisk(folder + "\\small\\filler.bin", 8192));
    Load(kLangEnglish);
    std::vector<std::string> messages;
    window->MessageSink = [&](const std::string& t, bool) { messages.push_back(t); };
    const std::string path = OpenDictation("long", 5, 0);
    vl::test::WriteAll(path, vl::test::PcmWave(vl::test::ByteSeries(99224, [](size_t i) { return uint8_t(i); })));
    window->AskSaveAsName = [&](const std::string&) { return chosen; };
    Command(Menu::mnuSaveAs);
    EXPECT_EQ(vl::test::ReadAll(chosen), before);
    EXPECT_EQ(vl::test::CountFiles(folder + "\\small\\*.tmp"), 0);
    EXPECT_EQ(vle.CurrentSoundFile, path);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be saved as \"" + chosen + "\""), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("not enough room"), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("stays as it was"), std::string::npos) << messages[0];
}

TEST_F(MenuTest, OptionsPanelFromTheMenuTheKeypadAndTheImages) {
    Load(kLangEnglish);
    frmOptions* panel = window->Options();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->Loaded());  // loaded at start-up, not shown
    EXPECT_FALSE(panel->Visible());
    MovePanelAside();

    Command(Menu::mnuOptions);
    EXPECT_TRUE(vle.OptionsOpen);
    EXPECT_TRUE(panel->Visible());
    // Image 5 hides it again, image 6 too; the keypad's 0 shows it.
    window->Keypad().btnAudio_MouseDown(img::Options, vleKeypad::kLeft);
    EXPECT_FALSE(vle.OptionsOpen);
    EXPECT_FALSE(panel->Visible());
    window->Keypad().btnAudio_MouseDown(img::Options, vleKeypad::kLeft);
    EXPECT_TRUE(panel->Visible());
    window->Keypad().btnAudio_MouseDown(img::Undock, vleKeypad::kLeft);
    EXPECT_FALSE(panel->Visible());
    EXPECT_FALSE(vle.OptionsOpen);
    PostMessageA(window->Handle(), WM_CHAR, '0', 1);
    Pump(100);
    EXPECT_TRUE(panel->Visible());

    // While the panel shows, the speed slider follows the rate.
    vle.PlaybackRate = 1.3;
    SendAudioCommand("pause");
    EXPECT_EQ(panel->Slider(2)->Position(), 80);

    // The panel's mouse-tracking entry and the window's own share one setting.
    auto windowMark = [&] {
        return (GetMenuState(window->MenuHandle(), ctl::menuBase + static_cast<int>(Menu::mnuMouseTrack), MF_BYCOMMAND) &
                MF_CHECKED) != 0;
    };
    EXPECT_FALSE(windowMark());  // MTRACK "0" read by the panel at start-up
    EXPECT_FALSE(MouseTracking);
    SendMessageA(panel->Handle(), WM_COMMAND, frmOptions::kMenuBase + static_cast<int>(OptEntry::mnuMouse), 0);
    EXPECT_EQ(ReadKey(ini::MTRACK), "1");
    EXPECT_TRUE(windowMark());
    Command(Menu::mnuMouseTrack);
    EXPECT_EQ(ReadKey(ini::MTRACK), "0");
    EXPECT_FALSE(panel->Checked(OptEntry::mnuMouse));
    EXPECT_FALSE(MouseTracking);
}

TEST_F(MenuTest, NameHighlightOverTheDragImageAndItsReset) {
    Load(kLangEnglish);
    auto moveOver = [&](HWND child) {
        SendMessageA(window->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(child), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    };
    moveOver(window->Control(ctl::btnAudio0 + img::Drag));
    EXPECT_TRUE(window->NameHighlighted());
    moveOver(window->Control(ctl::cmdNEW));
    EXPECT_FALSE(window->NameHighlighted());
    moveOver(window->Control(ctl::btnAudio0 + img::Drag));
    moveOver(window->Control(ctl::btnAudio0 + img::Stop));
    EXPECT_FALSE(window->NameHighlighted());
    moveOver(window->Control(ctl::btnAudio0 + img::Drag));
    SendMessageA(window->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));  // the window's own mouse move
    EXPECT_FALSE(window->NameHighlighted());
    vle.NameEditing = true;  // while the name is typed the images do not light it
    moveOver(window->Control(ctl::btnAudio0 + img::Drag));
    EXPECT_FALSE(window->NameHighlighted());
    vle.NameEditing = false;
}

TEST_F(MenuTest, LogoAndAButtonUpdateThatWaitsForTheLayout) {
    Load(kLangEnglish);
    HWND logo = window->Control(ctl::imgVL);
    EXPECT_TRUE(IsWindowVisible(logo));
    EXPECT_EQ(window->ToolTip(ctl::imgVL), "Verolan Homepage");
    RECT r;
    GetClientRect(logo, &r);
    EXPECT_GT(r.right, 4);

    // Minimized, the keypad is not laid out: the update waits and comes with the next layout.
    window->UpdateButtons(1);
    ASSERT_EQ(window->Keypad().ButtonState(), 1);
    ShowWindow(window->Handle(), SW_MINIMIZE);
    Pump(50);
    window->UpdateButtons(3);
    EXPECT_EQ(window->Keypad().ButtonState(), 1);
    window->PreparePositionMenu();  // an update waits: no position item
    EXPECT_FALSE(window->MenuItemPresent(Menu::mnudel2end));
    ShowWindow(window->Handle(), SW_RESTORE);
    Pump(50);
    window->ArrangeControls();
    EXPECT_EQ(window->Keypad().ButtonState(), 3);
}

TEST_F(MenuTest, NewAndNextAreTrackedAndTheLockedNameFieldPassesTheFocusOn) {
    Load(kLangEnglish);
    tmrPosCheck.SetEnabled(false);
    clips.hasList = false;
    SetWindowTextA(window->Control(ctl::lblPos), "tip");
    window->cmdNEXT_Click();
    EXPECT_FALSE(IsWindowEnabled(window->Control(ctl::cmdNEXT)));  // an empty list switches it off
    EXPECT_EQ(Text(window->Control(ctl::lblPos)), "");
    EXPECT_TRUE(tmrPosCheck.Enabled());
    EXPECT_FALSE(MouseTracking);  // as it was before

    EnableWindow(window->Control(ctl::cmdNEW), TRUE);
    EnableWindow(window->Control(ctl::txtPOName), TRUE);  // as with a dictation open
    SetFocus(window->Control(ctl::txtPOName));
    Pump(50);
    EXPECT_EQ(GetFocus(), window->Control(ctl::cmdNEW));
    // With the button switched off the focus still leaves the locked field.
    EnableWindow(window->Control(ctl::cmdNEW), FALSE);
    SetFocus(window->Control(ctl::txtPOName));
    Pump(50);
    EXPECT_NE(GetFocus(), window->Control(ctl::txtPOName));
}

TEST_F(MenuTest, TrayLeftClickBringsTheWindowBackButNotWhileANameIsTyped) {
    Load(kLangEnglish);
    ShowWindow(window->Handle(), SW_MINIMIZE);
    vle.NameEditing = true;
    SendMessageA(window->Handle(), kTrayCallbackMessage, 0, WM_LBUTTONDOWN);
    EXPECT_TRUE(IsIconic(window->Handle()));
    vle.NameEditing = false;
    SendMessageA(window->Handle(), kTrayCallbackMessage, 0, WM_LBUTTONDOWN);
    EXPECT_FALSE(IsIconic(window->Handle()));
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
}

}  // namespace
