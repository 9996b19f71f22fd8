/*
 * Tests of the recorder's main window, each run through the WindowTest fixture. A test loads a
 * language, gives the fake sound kernel a file, a state and a position, then calls window methods
 * or posts Windows messages and pumps the message loop. It then checks captions, colours, control
 * texts, the files in the test folder and the kernel's log of commands. The log is a list of
 * numbers separated by spaces, so a test pads it with spaces on both sides and searches for " 3 "
 * to match only the whole number 3.
 */
#include "recorder/testing/WindowFixture.h"
#include "recorder/vleWindow.h"

#include "recorder/ApiSupport.h"
#include "recorder/modHelper.h"
#include "recorder/modSound.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/testing/ScreenShot.h"
#include "recorder/vleDictation.h"
#include "recorder/vleTimers.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>
#include <memory>

namespace {

using namespace vlpc;
using vltest::RecorderTest;

using vltest::DropList;
using vltest::Text;
using vltest::WindowTest;

// After Load(kLangGerman) the menus, tooltips, a key caption and the window caption must all come
// from the German language table; tooltips are found by their offset from the first audio button.
TEST_F(WindowTest, GermanCaptionsOnMenusTooltipsAndKeys) {
    Load(kLangGerman);
    EXPECT_EQ(Menu(Menu::mnuQuit), "Beenden");
    EXPECT_EQ(Menu(Menu::mnuDock), "Andocken");
    EXPECT_EQ(Menu(Menu::mnuRename), "Umbennen");
    EXPECT_EQ(Menu(Menu::nmuClear), "L\xF6schen");
    EXPECT_EQ(Menu(Menu::mnuHelp), "Hilfe");
    EXPECT_EQ(window->ToolTip(ctl::btnAudio0 + 5), "Optionen");
    EXPECT_EQ(window->ToolTip(ctl::btnAudio0 + 7), "mit Drag & Drop in andere Programme oder Ordner ziehen");
    EXPECT_EQ(window->ToolTip(ctl::btnAud0 + 11), "Optionen");
    EXPECT_EQ(Text(Key(0)), "1 Aufnahme");
    EXPECT_EQ(Text(window->Handle()), "Verolan PC Recorder (1)");
    Shot("german");
}

// With the English table the captions stay as designed, and key 11 reads "0 Settings".
TEST_F(WindowTest, EnglishCaptionsKeepTheDesignedOnes) {
    Load(kLangEnglish);
    EXPECT_EQ(Menu(Menu::mnuQuit), "End");
    EXPECT_EQ(Menu(Menu::mnuSaveAs), "Save as...");
    EXPECT_EQ(Menu(Menu::mnuUnload), "Unload");
    EXPECT_EQ(Menu(Menu::mnuDock), "Docking on");
    EXPECT_EQ(Menu(Menu::mnuHelp), "");  // the help entries exist in German only
    EXPECT_EQ(window->ToolTip(ctl::btnAudio0 + 5), "Options");
    EXPECT_EQ(window->ToolTip(ctl::btnAud0 + 11), "Settings");
    EXPECT_EQ(Text(Key(11)), "0 Settings");
    Shot("english");
}

// Load has already run the first paint: the Mms key is hidden, the ini value H1 no longer holds
// "-1", and the keypad column starts to the right of the position display.
TEST_F(WindowTest, FirstPaintLaysOutAndStoresTheSize) {
    Load(kLangEnglish);
    EXPECT_TRUE(window->FirstPaintDone());
    EXPECT_FALSE(IsWindowVisible(Key(pad::Mms)));
    EXPECT_NE(ReadKey(ini::H1), "-1");
    RECT pos, key;
    GetWindowRect(window->Control(ctl::lblPos), &pos);
    GetWindowRect(Key(0), &key);
    EXPECT_GT(key.left, pos.right);  // the keypad column right of the display
}

TEST_F(WindowTest, PositionShowsStateColoursAndTexts) {
    Load(kLangEnglish);
    // A 5.0 second file at position 3000 ms shows "00:03" in the position label and "Total length:
    // 00:05" in the length label.
    kernel.SetFile(1, 5.0, 49, 11025);
    kernel.SetState(rsRecording);
    kernel.SetPosition(3000);
    vle.CurrentSoundFile = dir + "\\x.wav";
    window->ShowPosition();
    window->ShowPosition();  // the state read once more: the duration is known now
    EXPECT_EQ(window->CurrentState(), rsRecording);
    EXPECT_EQ(window->PositionColour(), kColourRecording);
    EXPECT_EQ(Text(window->Control(ctl::lblPos1)), "00:03  ");
    EXPECT_EQ(Text(window->Control(ctl::lblLen)), "Total length: 00:05");
    // Pump lets the label repaint before it is captured, so the pixel at (2, 2) shows the
    // recording red.
    Pump(100);
    vltest::Shot s = vltest::CaptureWindow(window->Control(ctl::lblPos));
    EXPECT_EQ(s.At(2, 2), RGB(240, 0, 0));
    Shot("recording");

    // Pausing the take sets the display back to the normal colour.
    kernel.SetState(rsPaused);
    window->ShowPosition();
    EXPECT_EQ(window->PositionColour(), kColourNormal);
    Pump(100);
    Shot("paused");
}

TEST_F(WindowTest, PlayingToTheEndPausesAndShowsTheEndButtons) {
    Load(kLangEnglish);
    vle.CurrentSoundFile = dir + "\\x.wav";
    // The position is 19960 ms of a 20.0 s file, 40 ms before its end.
    kernel.SetFile(1, 20.0, 49, 11025);
    kernel.SetState(rsPlaying);
    kernel.SetPosition(19960);
    window->ShowPosition();
    // The log is cleared after the first call, so only the commands of the second call are
    // checked.
    kernel.ClearLog();
    window->ShowPosition();
    EXPECT_NE((" " + kernel.Commands() + " ").find(" 3 "), std::string::npos) << kernel.Commands();
    // After the end the keypad shows code 3: rewind and play stay usable, and fast-forward does
    // not.
    EXPECT_EQ(window->Keypad().ButtonState(), 3);
    EXPECT_TRUE(IsWindowEnabled(Key(pad::Rewind)));
    EXPECT_FALSE(IsWindowEnabled(Key(pad::FastForward)));
    EXPECT_TRUE(IsWindowEnabled(Key(pad::Play)));
}

TEST_F(WindowTest, RecordLimitTurnsOrangeThenPausesTheTake) {
    Load(kLangEnglish);
    // The test needs the full 900 second limit and is skipped when less is available.
    if (GetMaxRecordSeconds() != 900) GTEST_SKIP() << "less than 21.6 MB free";
    vle.CurrentSoundFile = dir + "\\x.wav";
    vle.RecordKeyActive = true;
    // 885 s of a 900 s limit is near enough to switch the display to the limit colour.
    kernel.SetFile(1, 885.0, 49, 11025);
    kernel.SetState(rsRecording);
    kernel.SetPosition(885000);
    GetAudioState();          // the record now holds the length
    window->ShowPosition();   // the recording look
    window->ShowPosition();   // then the limit's
    EXPECT_EQ(window->PositionColour(), kColourLimitNear);
    kernel.ClearLog();
    // At 900 s the limit is reached, so stop command 3 must be sent and the record key switched
    // off.
    kernel.SetFile(1, 900.0, 49, 11025);
    kernel.SetPosition(900000);
    window->ShowPosition();
    window->ShowPosition();
    EXPECT_NE((" " + kernel.Commands() + " ").find(" 3 "), std::string::npos) << kernel.Commands();
    EXPECT_FALSE(vle.RecordKeyActive);
}

TEST_F(WindowTest, SpaceKeyStartsARecordingThroughTheKeypad) {
    Load(kLangEnglish);
    // The press of a whole space key must reach the record key, whichever control has the focus.
    window->cmdNEW_Click();  // what the start command does without a clip list
    EXPECT_TRUE(IsWindowEnabled(Key(pad::Record)));
    EXPECT_NE(Text(window->Control(ctl::lblPos)).find("space key"), std::string::npos);  // the idle tip
    Pump(100);
    Shot("idle");
    kernel.ClearLog();
    PostMessageA(window->Handle(), WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(window->Handle(), WM_CHAR, ' ', 0);
    PostMessageA(window->Handle(), WM_KEYUP, VK_SPACE, 0xC0000000);
    Pump(200);
    std::string cmds = kernel.Commands();
    ASSERT_GE(cmds.size(), 11u) << cmds;
    // "262 260 259" is exactly 11 characters, so this compares the last three commands of the log.
    EXPECT_EQ(cmds.substr(cmds.size() - 11), "262 260 259") << cmds;
    // The first take of an empty folder gets the name VLPC001.wav.
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\VLPC001.wav");
    EXPECT_EQ(window->PositionColour(), kColourRecording);
    // Digit "2" is the stop key.
    kernel.SetState(rsRecording);
    kernel.ClearLog();
    // The '2' character is posted to the stop key itself, and stop command 3 must come first in
    // the log.
    PostMessageA(Key(pad::Stop), WM_CHAR, '2', 0);
    Pump(200);
    EXPECT_EQ(kernel.Commands().substr(0, 1), "3") << kernel.Commands();
}

// Space is the record key wherever the focus is: after play the focus is on
// the play key, yet space records; while a take runs (the record key is off
// then) it pauses; while playing it does nothing.
TEST_F(WindowTest, SpaceIsTheRecordKeyWhereverTheFocusIs) {
    // Each case sets a kernel state and a keypad code, puts the focus on the play key, presses
    // space and compares the commands that were sent.
    Load(kLangEnglish);
    window->cmdNEW_Click();
    // cmdNEW_Click chose the take's name; writing a file under that name makes the take exist on
    // disk.
    std::ofstream(vle.CurrentSoundFile) << "wav";
    kernel.SetFile(1, 6.0, 1, 11025);
    kernel.SetPosition(6000);
    // The lambda posts only key down and key up with no WM_CHAR, so space has to be handled as a
    // key.
    auto space = [&] {
        kernel.ClearLog();
        PostMessageA(window->Handle(), WM_KEYDOWN, VK_SPACE, 0);
        PostMessageA(window->Handle(), WM_KEYUP, VK_SPACE, 0xC0000000);
        Pump(200);
        return kernel.Commands();
    };
    struct Case {
        const char* situation;
        int32_t state;
        int keypad;  // display code of the keypad
        const char* sent;
    } cases[] = {
        {"after play", rsStopped, 3, "262 260 259"},
        {"recording", rsRecording, 5, "3"},
        {"paused take", rsPaused, 4, "262 260 259"},
        {"playing", rsPlaying, 5, ""},
        {"winding", rsSeekBack, 6, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        kernel.SetState(c.state);
        window->UpdateButtons(c.keypad);
        SetFocus(Key(pad::Play));
        std::string cmds = space();
        // An empty expected text means nothing may be sent; otherwise only the tail of the log is
        // compared, and min keeps substr in range when fewer commands came.
        if (*c.sent)
            EXPECT_EQ(cmds.substr(cmds.size() - std::min(cmds.size(), std::strlen(c.sent))), c.sent) << cmds;
        else
            EXPECT_EQ(cmds, "");
    }
}

TEST_F(WindowTest, RenameTypedIntoTheNameField) {
    Load(kLangEnglish);
    // The picture beside the sound file has to follow the rename.
    std::ofstream(dir + "\\memo.wav") << "wav";
    std::ofstream(dir + "\\memo.bmp") << "bmp";
    vle.CurrentSoundFile = dir + "\\memo.wav";
    window->SetNameField("memo");
    HWND name = window->Control(ctl::txtPOName);
    // The typing arrives while the window waits for the name; "." is refused.
    for (char c : std::string("Smi.th"))
        PostMessageA(name, WM_CHAR, static_cast<unsigned char>(c), 0);
    // Character 13 is Enter, which ends the typing.
    PostMessageA(name, WM_CHAR, 13, 0);
    // The posted characters are handled while the rename waits for the name, so "Smi.th" arrives
    // as "Smith".
    window->Keypad().btnAud_Click(pad::Rename);
    EXPECT_TRUE(FileExists(dir + "\\Smith.wav"));
    EXPECT_TRUE(FileExists(dir + "\\Smith.bmp"));
    EXPECT_FALSE(FileExists(dir + "\\memo.wav"));
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\Smith.wav");
}

TEST_F(WindowTest, ClosingWhileTheNameIsTypedEndsTheWaitAndTheWindow) {
    // The second argument gives the window a tray icon, which the assertion confirms.
    Load(kLangEnglish, true);
    ASSERT_NE(window->Tray(), nullptr);
    std::ofstream(dir + "\\memo.wav") << "wav";
    vle.CurrentSoundFile = dir + "\\memo.wav";
    window->SetNameField("memo");
    HWND wnd = window->Handle();
    PostMessageA(window->Control(ctl::txtPOName), WM_CHAR, 'x', 0);
    // WM_CLOSE arrives while the rename waits for its name and must end that wait.
    PostMessageA(wnd, WM_CLOSE, 0, 0);
    window->Keypad().btnAud_Click(pad::Rename);
    // The wait ended without a rename: memo.wav stays, no x.wav is made, and the window closes
    // once the posted messages are pumped.
    EXPECT_FALSE(vle.NameEditing);
    Pump(200);
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_TRUE(FileExists(dir + "\\memo.wav"));
    EXPECT_FALSE(FileExists(dir + "\\x.wav"));
    EXPECT_EQ(window->Tray(), nullptr);  // the shut-down removed the tray icon
}

TEST_F(WindowTest, DroppedFilesOpenTheFirstUnlessOurOwnDragRuns) {
    Load(kLangEnglish);
    std::string a = dir + "\\a.wav", b = dir + "\\b.wav";
    std::ofstream(a) << "wav";
    std::ofstream(b) << "wav";
    // While a drag out of this window runs, a drop onto it is ignored.
    DragOutRunning = true;
    SendMessageA(window->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropList({a, b})), 0);
    EXPECT_EQ(vle.CurrentSoundFile, "");
    DragOutRunning = false;
    // Otherwise only the first of the dropped files is opened.
    SendMessageA(window->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(DropList({a, b, dir + "\\c.wav"})), 0);
    EXPECT_EQ(vle.CurrentSoundFile, a);
}

TEST_F(WindowTest, TrayIconMessagesArePrivateAndBringTheWindowBack) {
    Load(kLangEnglish);
    ShowWindow(window->Handle(), SW_MINIMIZE);
    // A real pointer move over the window is no tray event.
    SendMessageA(window->Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(WM_LBUTTONDOWN, 0));
    EXPECT_TRUE(IsIconic(window->Handle()));
    // Only the private callback message with the icon's id restores the window.
    SendMessageA(window->Handle(), kTrayCallbackMessage, kTrayIconId, WM_LBUTTONDOWN);
    EXPECT_FALSE(IsIconic(window->Handle()));
    EXPECT_TRUE(IsWindowVisible(window->Handle()));
}

TEST_F(WindowTest, RecordNumberFromTheClipListByExactName) {
    // A fake clip list: the first entry only ends with the take's name, and only the second entry
    // names it exactly.
    struct Clips : IClipList {
        bool InitForm() override { return true; }
        std::vector<std::string> Entries() override {
            return {"01.02.2026 10:00 (0:05) XVLPC002.wav", "01.02.2026 10:01 (0:07) VLPC002.wav"};
        }
    } clipList;
    Load(kLangEnglish);
    SetSeams(window.get(), window.get(), &clipList, window.get());
    vle.CurrentSoundFile = dir + "\\VLPC002.wav";
    window->ShowRecNum();
    // The exact match is the second of two entries, which gives "VLPC-2/2 ".
    EXPECT_EQ(Text(window->Control(ctl::lblRecNum)), "VLPC-2/2 ");
    // The clip list is taken out again, since the local object goes out of scope when the test
    // ends.
    SetSeams(window.get(), window.get(), nullptr, window.get());
}

}  // namespace
