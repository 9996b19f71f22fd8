/*
 * Tests the options panel in two parts. The first part checks its pure rules: format from host
 * caption, speed mapping, voice step and autostart value. The second part checks the live panel.
 * The fixture builds a frmOptions over FakeAudio, FakeHost and an ini settings store, and points
 * "start with Windows" at a throwaway registry key. Tests drive the panel the way a user does,
 * through WM_COMMAND clicks and slider changes, then read back the menu state, the label texts,
 * the stored keys and the vle globals. Each Load builds a new panel, so globals such as
 * LanguageFlag must be set before Load, and TearDown restores the ones tests change.
 */
#include "recorder/frmOptions.h"

#include "recorder/ApiSupport.h"
#include "recorder/UCTransparentSlider.h"
#include "recorder/modIni.h"
#include "recorder/modRegistry.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/testing/ScreenShot.h"
#include "recorder/testing/WindowPump.h"
#include "recorder/vleValues.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/SettingsFile.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"

#include <gtest/gtest.h>
#include <shlwapi.h>
#include <windows.h>

#include <map>
#include <memory>

namespace {

using namespace vlpc;

// ---------------------------------------------------------------- rules

TEST(OptionsRules, HostCaptionChoosesTheRecordingFormat) {
    // One row per host caption: the quality code passed in, the expected format, and in entry the
    // quality entry QualityForFormat gives for that format.
    struct {
        const char* caption;
        int quality;
        bool compressed;
        int32_t rate;
        int entry;  // the quality entry activation checks
    } cases[] = {
        {"Verolan Quorel Intranet 11", 0, false, 11025, 1},
        {"VEROLAN QUOREL INTRANET 22", 0, false, 22050, 2},
        {"Phonaris 11 kHz", 0, false, 22050, 2},
        {"verolan dictation 22", 1, false, 22050, 2},
        {"Verolan without a number", 2, false, 22050, 2},  // falls through to the quality
        {"DragonPad - Document1", 2, false, 11025, 1},
        {"Notepad", 1, false, 11025, 1},
        {"Notepad", 2, false, 22050, 2},
        {"Notepad", 0, true, 11025, 0},  // compressed keeps the rate it had
        {"", 7, true, 11025, 0},
    };
    for (auto& c : cases) {
        // Every case starts from uncompressed 11025 Hz, so a case that keeps the current rate
        // shows 11025. For example, a caption without keywords at quality 0 comes back compressed
        // at 11025 with entry 0, while the same caption at quality 2 gives uncompressed 22050 and
        // entry 2.
        RecordFormat f = FormatForHostCaption(c.caption, c.quality, RecordFormat{false, 11025});
        EXPECT_EQ(f.compressed, c.compressed) << c.caption;
        EXPECT_EQ(f.sampleRate, c.rate) << c.caption;
        EXPECT_EQ(QualityForFormat(f), c.entry) << c.caption;
    }
}

// The speed mapping is linear, rate = 0.5 + position/100. Going back, 1.234 gives 73.4, which
// lands on 73. VoiceStepMark marks only the single texts "0" to "3"; "5", "" and "22" all give -1.
TEST(OptionsRules, SpeedVoiceStepAndAutostart) {
    EXPECT_DOUBLE_EQ(SpeedForSlider(0), 0.5);
    EXPECT_DOUBLE_EQ(SpeedForSlider(50), 1.0);
    EXPECT_DOUBLE_EQ(SpeedForSlider(100), 1.5);
    EXPECT_EQ(SliderForSpeed(1.0), 50);
    EXPECT_EQ(SliderForSpeed(0.5), 0);
    EXPECT_EQ(SliderForSpeed(1.234), 73);
    for (auto [text, mark] : std::map<std::string, int>{{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"5", -1}, {"", -1}, {"22", -1}})
        EXPECT_EQ(VoiceStepMark(text), mark) << text;
    // "On" gives the quoted path of vlpc.exe in the program folder. "Off" gives an empty string,
    // not a missing value.
    EXPECT_EQ(AutostartValue(true, "C:\\Program Files\\Verolan"), "\"C:\\Program Files\\Verolan\\vlpc.exe\"");
    EXPECT_EQ(AutostartValue(false, "C:\\Programme\\Verolan"), "");
}

// ---------------------------------------------------------------- the panel

struct FakeAudio : IOptionsAudio {
    // The first device gets index 0 and "Headset" gets input index 1. MicrophoneVolumeOf(1)
    // returns 15, so a switch to the headset shows up as a distinct slider position. The *Of
    // values are what a device reports when it is opened; mic and play are the current volumes the
    // volume timer reads.
    std::string record = "USB Microphone", playback = "Speakers";
    double micOf = 40, playOf = 70, mic = 40, play = 70;
    // Every setter call is recorded, so tests can prove that a refresh from the timer writes
    // nothing back.
    std::vector<int> micWrites, playWrites;
    std::vector<double> rates;
    bool usbInstalled = false, usbConnected = false;
    std::string PreferredRecordDevice() override { return record; }
    std::string PreferredPlaybackDevice() override { return playback; }
    int WaveInIndex(const std::string& n) override { return n == "USB Microphone" ? 0 : n == "Headset" ? 1 : -1; }
    int WaveOutIndex(const std::string& n) override { return n == "Speakers" ? 0 : -1; }
    double MicrophoneVolumeOf(int device) override { return device == 1 ? 15 : micOf; }
    double PlaybackVolumeOf(int) override { return playOf; }
    double MicrophoneVolume() override { return mic; }
    double PlaybackVolume() override { return play; }
    void SetMicrophoneVolume(int p) override { micWrites.push_back(p); }
    void SetPlaybackVolume(int p) override { playWrites.push_back(p); }
    void SetPlaybackRate(double r) override { rates.push_back(r); }
    bool UsbPhoneInstalled() override { return usbInstalled; }
    bool UsbPhoneConnected() override { return usbConnected; }
    // OpenSoundSettings is the real one: Wine has no sound control panel applet.
};

// Records what the panel tells the host. mouseMark and hotkeys stay -1 until the panel calls the
// host, and then become 0 or 1.
struct FakeHost : IOptionsHost {
    std::string caption;
    std::vector<std::string> messages;
    int unloads = 0, webcam = 0, mouseMark = -1, hotkeys = -1;
    std::string HostCaption() override { return caption; }
    void SetMouseTrackMark(bool on) override { mouseMark = on; }
    void WebcamButtonChanged() override { ++webcam; }
    void OptionsChanged(bool on) override { hotkeys = on; }
    void PanelUnloaded() override { ++unloads; }
    void ShowMessage(const std::string& text, bool) override { messages.push_back(text); }
};

class OptionsPanelTest : public vltest::RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        LanguageFlag = kLangEnglish;
        // The test Run key is removed before and after each test, so the autostart mark always
        // starts unchecked.
        SHDeleteKeyA(HKEY_CURRENT_USER, kTestRunKey);
    }
    void TearDown() override {
        // The panel and its window go first, before the registry key and the globals it uses are
        // reset.
        panel.reset();
        SHDeleteKeyA(HKEY_CURRENT_USER, kTestRunKey);
        LanguageFlag = kLangEnglish;
        // Tests toggle MouseTracking through the menu, so it is put back to its default here.
        MouseTracking = true;
        RecorderTest::TearDown();
    }
    void Load(int language = kLangEnglish) {
        LanguageFlag = language;
        // The language is set before construction because the captions and labels are taken during
        // Load.
        panel = std::make_unique<frmOptions>(GetModuleHandleA(nullptr), host, audio, store);
        // The key is redirected before Load, so the autostart clicks never touch the user's real
        // Run key.
        panel->autostartKey = kTestRunKey;
        ASSERT_TRUE(panel->Load());
        // Away from the other tests' windows (they read the screen).
        SetWindowPos(panel->Handle(), nullptr, 10, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // A click on a menu entry as Windows delivers it.
    void Click(OptEntry e) {
        // The command id is kMenuBase plus the entry's index. For example, mnuVOS0 is index 7,
        // which gives 41007.
        SendMessageA(panel->Handle(), WM_COMMAND, MAKEWPARAM(frmOptions::kMenuBase + static_cast<int>(e), 0), 0);
    }
    // The check mark as the menu bar shows it (-1: not in the menu).
    int MenuMark(OptEntry e) {
        // GetMenuState returns (UINT)-1 when no item has that id. Hidden entries are absent from
        // the menu bar, which is how MenuMark reports -1.
        UINT s = GetMenuState(GetMenu(panel->Handle()), frmOptions::kMenuBase + static_cast<int>(e), MF_BYCOMMAND);
        return s == static_cast<UINT>(-1) ? -1 : (s & MF_CHECKED) ? 1 : 0;
    }
    std::string Text(int id) {
        char buf[256] = {};
        GetWindowTextA(GetDlgItem(panel->Handle(), id), buf, sizeof buf);
        return buf;
    }

    static constexpr const char* kTestRunKey = "Software\\VerolanTest\\Run";
    FakeAudio audio;
    FakeHost host;
    IniSettingsStore store;
    std::unique_ptr<frmOptions> panel;
};

// VOSSTEP 3 and MTRACK 0 are written before Load, to show that Load reads them. The speed slider
// starts at 50, which is rate 1.0.
TEST_F(OptionsPanelTest, LoadShowsDevicesVolumesAndTheStoredSettings) {
    WriteKey(ini::VOSSTEP, "3");
    WriteKey(ini::MTRACK, "0");
    Load();
    EXPECT_EQ(Text(frmOptions::kLabel2), "Microphone volume (USB Microphone)");
    EXPECT_EQ(Text(frmOptions::kLabel3), "Master volume (Speakers)");
    EXPECT_EQ(Text(frmOptions::kLabel1), std::string("Version ") + kProgramVersion);
    EXPECT_EQ(panel->Slider(0)->Position(), 40);
    EXPECT_EQ(panel->Slider(1)->Position(), 70);
    EXPECT_EQ(panel->Slider(2)->Position(), 50);
    // The input index comes from WaveInIndex of the preferred record device; here it is 0.
    EXPECT_EQ(vle.InputDeviceIndex, 0);
    EXPECT_EQ(MenuMark(OptEntry::mnuVOS3), 1);
    EXPECT_EQ(MenuMark(OptEntry::mnuVOS2), 0);
    EXPECT_EQ(vle.VosStepText, "3");
    EXPECT_EQ(MenuMark(OptEntry::mnuMouse), 0);
    EXPECT_FALSE(MouseTracking);
    // Load passes the stored mouse-tracking state both to the global and to the host's own mark.
    EXPECT_EQ(host.mouseMark, 0);
    // Hidden: the read-me in English, the quality entries beside the folder
    // entry, the handset without its software.
    EXPECT_EQ(MenuMark(OptEntry::mnuReadMe), -1);
    // The quality entries are not in the menu bar; their marks are read through Checked instead.
    EXPECT_EQ(MenuMark(OptEntry::mnuQualHigh), -1);
    EXPECT_EQ(MenuMark(OptEntry::mnuUSBPhone), -1);
    EXPECT_NE(MenuMark(OptEntry::mnuNetwork), -1);
    // mnuSTM stays in the item table but is disabled.
    EXPECT_FALSE(panel->Enabled(OptEntry::mnuSTM));
    char caption[128] = {};
    GetWindowTextA(panel->Handle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Options - Verolan Windows PC Recorder");
}

// VOSSTEP "5" is outside 0..3, so all four voice-activation entries are left unchecked.
TEST_F(OptionsPanelTest, GermanCaptionsAndAnUnknownVoiceStep) {
    WriteKey(ini::VOSSTEP, "5");
    Load(kLangGerman);
    EXPECT_EQ(panel->Caption(OptEntry::mnuNetwork), "Diktatordner festlegen");
    EXPECT_EQ(panel->Caption(OptEntry::mnuStartPostavo), "PC Recorder mit Windows starten");
    EXPECT_EQ(panel->Caption(OptEntry::mnuAudioSettings), "Audioeigenschaften");
    EXPECT_EQ(Text(frmOptions::kLabel2), "Mikrofon-Empfindlichkeit (USB Microphone)");
    EXPECT_EQ(Text(frmOptions::kLabel3), "Wiedergabe-Lautst\xE4rke (Speakers)");
    EXPECT_EQ(Text(frmOptions::kLabel4), "Abspielgeschwindigkeit");
    char caption[128] = {};
    GetWindowTextA(panel->Handle(), caption, sizeof caption);
    EXPECT_STREQ(caption, "Optionen - Verolan Windows PC Recorder");
    for (OptEntry e : {OptEntry::mnuVOS0, OptEntry::mnuVOS1, OptEntry::mnuVOS2, OptEntry::mnuVOS3})
        EXPECT_EQ(MenuMark(e), 0);
}

TEST_F(OptionsPanelTest, QualityAndActivation) {
    Load();
    vle.AudioQuality = 1;
    // Quality 3 matches none of the three entries, so all of them are cleared while the stored
    // quality stays 1.
    panel->SetAudioQuality(3);  // changes nothing but the marks
    EXPECT_EQ(vle.AudioQuality, 1);
    for (OptEntry e : {OptEntry::mnuQualStandard, OptEntry::mnuQualHigh, OptEntry::mnuQualOptimal})
        EXPECT_FALSE(panel->Checked(e));
    // A host caption without keywords keeps the chosen quality.
    host.caption = "Untitled - Notepad";
    // For a caption without keywords, activation keeps each quality and compresses only for
    // quality 0. The last pass (0) leaves the standard entry checked.
    for (int q : {1, 2, 0}) {
        vle.AudioQuality = q;
        panel->Form_Activate();
        EXPECT_EQ(vle.AudioQuality, q);
        EXPECT_EQ(vle.CompressedFormat, q == 0);
    }
    EXPECT_TRUE(panel->Checked(OptEntry::mnuQualStandard));
    // With this caption and quality 2, activation records at 11025 Hz. Entry 1 (high) is then
    // checked, as in the rules table.
    host.caption = "DragonPad";
    vle.AudioQuality = 2;
    panel->Form_Activate();
    EXPECT_TRUE(panel->Checked(OptEntry::mnuQualHigh));
    EXPECT_EQ(vle.RecordSampleRate, 11025);
}

TEST_F(OptionsPanelTest, MenuChoicesApplyAtOnceAndAreStored) {
    Load();
    // A voice-activation entry writes both VOSSTEP and VOS and sets vle.VosValue in the same step.
    Click(OptEntry::mnuVOS0);
    EXPECT_EQ(ReadKey(ini::VOSSTEP), "0");
    EXPECT_EQ(ReadKey(ini::VOS), "0");
    EXPECT_EQ(vle.VosValue, 0);
    EXPECT_EQ(MenuMark(OptEntry::mnuVOS0), 1);
    EXPECT_EQ(MenuMark(OptEntry::mnuVOS2), 0);
    Click(OptEntry::mnuVOS1);
    EXPECT_EQ(ReadKey(ini::VOSSTEP), "1");
    EXPECT_EQ(ReadKey(ini::VOS), "1");
    EXPECT_EQ(vle.VosStepText, "1");

    // Mouse tracking toggles MTRACK between "0" and "1", along with the global and the host's
    // mark.
    Click(OptEntry::mnuMouse);
    EXPECT_EQ(ReadKey(ini::MTRACK), "0");
    EXPECT_FALSE(MouseTracking);
    EXPECT_EQ(host.mouseMark, 0);
    Click(OptEntry::mnuMouse);
    EXPECT_EQ(ReadKey(ini::MTRACK), "1");
    EXPECT_TRUE(MouseTracking);

    // Webcam: the mark is the inverse of the flag (default True: unchecked).
    EXPECT_EQ(MenuMark(OptEntry::mnuWebCamVis), 0);
    // Turning the webcam entry on stores "0" and clears the flag. Turning it off again stores
    // "True". The host is told on each change, which makes two calls.
    Click(OptEntry::mnuWebCamVis);
    EXPECT_EQ(ReadKey(ini::WCAMV), "0");
    EXPECT_FALSE(vle.WebcamButtonFlag);
    EXPECT_EQ(MenuMark(OptEntry::mnuWebCamVis), 1);
    Click(OptEntry::mnuWebCamVis);
    EXPECT_EQ(ReadKey(ini::WCAMV), "True");
    EXPECT_EQ(host.webcam, 2);

    // The hotkey entry is hidden but its command is still handled. Turning it off stores "OFF" and
    // tells the host hotkeys are off.
    Click(OptEntry::mnuHotkey);  // hidden entry, on by default
    EXPECT_EQ(ReadKey(ini::HOTK), "OFF");
    EXPECT_EQ(host.hotkeys, 0);
}

TEST_F(OptionsPanelTest, AutostartOffLeavesAnEmptyRunValue) {
    Load();
    EXPECT_EQ(MenuMark(OptEntry::mnuStartPostavo), 0);
    Click(OptEntry::mnuStartPostavo);
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kTestRunKey, kRunValue), "\"" + ProgramFolder() + "\\vlpc.exe\"");
    Click(OptEntry::mnuStartPostavo);
    // Switching off leaves the value in place with empty text. A reload reads that as off and
    // shows no mark.
    EXPECT_TRUE(RegValueExists(HKEY_CURRENT_USER, kTestRunKey, kRunValue));
    EXPECT_EQ(GetRegString(HKEY_CURRENT_USER, kTestRunKey, kRunValue), "");
    panel.reset();
    Load();
    EXPECT_EQ(MenuMark(OptEntry::mnuStartPostavo), 0);
}

TEST_F(OptionsPanelTest, SlidersSetVolumesAndSpeedButARefreshWritesNothing) {
    Load();
    panel->Slider(2)->SetPosition(0);
    panel->Slider(2)->ChangedPosition();
    EXPECT_DOUBLE_EQ(vle.PlaybackRate, 0.5);
    // Position 80 maps to 0.5 + 0.80 = 1.3.
    panel->Slider(2)->SetPosition(80);  // positions the 260-pixel track shows exactly
    panel->Slider(2)->ChangedPosition();
    EXPECT_DOUBLE_EQ(vle.PlaybackRate, 1.3);
    EXPECT_EQ(audio.rates, (std::vector<double>{0.5, 1.3}));
    panel->Slider(0)->SetPosition(35);
    panel->Slider(0)->ChangedPosition();
    // The volume sliders pass their position straight through as a percent.
    EXPECT_EQ(audio.micWrites, std::vector<int>{35});

    audio.mic = 20;
    audio.play = 90;
    audio.micWrites.clear();
    // The timer moves both volume sliders to the current device volumes. The empty write lists
    // show that this move does not call back into the setters.
    panel->tmrVolCheck_Timer();
    EXPECT_EQ(panel->Slider(0)->Position(), 20);
    EXPECT_EQ(panel->Slider(1)->Position(), 90);
    EXPECT_TRUE(audio.micWrites.empty());
    EXPECT_TRUE(audio.playWrites.empty());

    // The main window moves the speed slider with the rate.
    panel->ShowPlaybackRate(1.0);
    // Rate 1.0 maps back to position 50.
    EXPECT_EQ(panel->Slider(2)->Position(), 50);
}

TEST_F(OptionsPanelTest, DeviceCheckFollowsThePreferredDevicesUnlessTheHandsetIsOn) {
    Load();
    audio.record = "Headset";
    panel->tmrDeviceCheck_Timer();
    EXPECT_EQ(Text(frmOptions::kLabel2), "Microphone volume (Headset)");
    // After the device check the label, slider and input index all follow the new device: 15 from
    // MicrophoneVolumeOf(1), and index 1.
    EXPECT_EQ(panel->Slider(0)->Position(), 15);
    EXPECT_EQ(vle.InputDeviceIndex, 1);
    // An empty preferred name leaves the previously shown device in place.
    audio.record = "";  // an empty name changes nothing
    panel->tmrDeviceCheck_Timer();
    EXPECT_EQ(panel->RecordDeviceName(), "Headset");

    // With the handset on, the devices stay the handset's.
    panel.reset();
    // The handset entry appears only when the handset software is installed and a handset is
    // connected, so the panel is rebuilt with both flags set.
    audio.usbInstalled = audio.usbConnected = true;
    audio.record = "USB Microphone";
    Load();
    EXPECT_NE(MenuMark(OptEntry::mnuUSBPhone), -1);
    // Switching the handset on stores "True" and shows the handset's device name. The device check
    // then keeps that name even when the preferred device changes.
    Click(OptEntry::mnuUSBPhone);
    EXPECT_EQ(ReadKey(ini::USBPhone), "True");
    EXPECT_EQ(panel->RecordDeviceName(), kUsbPhoneDeviceName);
    audio.record = "Headset";
    panel->tmrDeviceCheck_Timer();
    EXPECT_EQ(panel->RecordDeviceName(), kUsbPhoneDeviceName);
    // Switching it off stores "0" and takes the current preferred device again.
    Click(OptEntry::mnuUSBPhone);
    EXPECT_EQ(ReadKey(ini::USBPhone), "0");
    EXPECT_EQ(panel->RecordDeviceName(), "Headset");
}

TEST_F(OptionsPanelTest, ASettingThatCannotBeStoredIsRefusedAndTheOldOneStays) {
    WriteKey(ini::MTRACK, "1");
    WriteKey(ini::VOSSTEP, "2");
    Load();
    // The settings file becomes unreachable (a share that went away).
    const std::string reachable = SettingsFileName;
    // A path under a folder that does not exist makes every write fail.
    SettingsFileName = folder + "\\gone\\verolan.ini";
    Click(OptEntry::mnuMouse);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("could not be saved"), std::string::npos);
    // When storing fails, the host shows one message per choice, and the mark and global keep
    // their old state.
    EXPECT_EQ(MenuMark(OptEntry::mnuMouse), 1);
    EXPECT_TRUE(MouseTracking);
    Click(OptEntry::mnuVOS0);
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(MenuMark(OptEntry::mnuVOS2), 1);
    EXPECT_EQ(MenuMark(OptEntry::mnuVOS0), 0);
    EXPECT_EQ(vle.VosStepText, "2");
    SettingsFileName = reachable;
    // Once the file is reachable again, it still holds the values written before the failure.
    EXPECT_EQ(ReadKey(ini::MTRACK), "1");
    EXPECT_EQ(ReadKey(ini::VOSSTEP), "2");
}

// The settings file on a full disk, one block long, the device section last:
// each choice says it could not be saved, as for a file that takes no
// writes, the marks and values stay, and so does the file.
TEST_F(OptionsPanelTest, ASettingThatAFullDiskCannotStoreIsRefusedAndTheFileKept) {
    // A small disk mounted in a fresh folder holds the settings file. It is filled only after
    // Load, so loading can still read the file.
    vl::test::TestDisk disk(vl::test::FreshFolder("full"), 64);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    SettingsFileName = disk.Folder() + "\\verolan.ini";
    const std::string before = vl::test::SettingsOfOneBlock("[VLE]\r\nMTRACK=1\r\nVOSSTEP=2\r\nVOS=1\r\n");
    vl::test::WriteText(SettingsFileName, before);
    Load();
    ASSERT_TRUE(disk.Fill());
    Click(OptEntry::mnuMouse);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("could not be saved"), std::string::npos);
    EXPECT_EQ(MenuMark(OptEntry::mnuMouse), 1);
    EXPECT_TRUE(MouseTracking);
    Click(OptEntry::mnuVOS0);
    EXPECT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(MenuMark(OptEntry::mnuVOS2), 1);
    EXPECT_EQ(MenuMark(OptEntry::mnuVOS0), 0);
    EXPECT_EQ(vle.VosStepText, "2");
    // The refused writes leave the file byte for byte as it was.
    EXPECT_EQ(vl::test::ReadText(SettingsFileName), before);
    panel.reset();
}

TEST_F(OptionsPanelTest, AudioSettingsSaysSoWhereTheSystemHasNone) {
    char found[MAX_PATH] = {};
    // This only tests systems without the applet; elsewhere opening it would start the real sound
    // settings.
    if (SearchPathA(nullptr, "mmsys.cpl", nullptr, sizeof found, found, nullptr)) GTEST_SKIP() << "this system has the applet";
    Load(kLangGerman);
    Click(OptEntry::mnuAudioSettings);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("Audioeigenschaften von Windows sind auf diesem System nicht verf\xFCgbar"),
              std::string::npos);
}

// Whether a window or one of its children still waits for its paint.
BOOL CALLBACK NoteUnpainted(HWND w, LPARAM unpainted) {
    // A non-empty update region means the window still has a paint pending.
    if (GetUpdateRect(w, nullptr, FALSE)) *reinterpret_cast<bool*>(unpainted) = true;
    return TRUE;
}
bool Unpainted(HWND w) {
    bool unpainted = GetUpdateRect(w, nullptr, FALSE) != FALSE;
    // The top window is checked first, then each child through the callback, which only ever sets
    // the flag.
    EnumChildWindows(w, NoteUnpainted, reinterpret_cast<LPARAM>(&unpainted));
    return unpainted;
}

TEST_F(OptionsPanelTest, ShownThePanelHasItsMenuRowsAndTheCaptionColour) {
    Load();
    panel->Show();
    HWND menuOwner = panel->Handle();
    // Pumps messages until the panel and all its children have painted, for up to 10000 ms.
    ASSERT_TRUE(vlpc::test::PumpWindowUntil(nullptr, [&] { return !Unpainted(menuOwner); }, 10000))
        << "the panel did not paint";
    // The menu bar holds exactly two top-level menus.
    EXPECT_EQ(GetMenuItemCount(GetMenu(menuOwner)), 2);  // "Settings" and "Links"
    RECT client;
    GetClientRect(menuOwner, &client);
    // The client rectangle is converted to screen coordinates by treating the RECT as two POINTs.
    MapWindowPoints(menuOwner, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The display shows the paint a little later (a generous bound, not a timing).
    const COLORREF background = GetSysColor(COLOR_INACTIVECAPTION);
    vltest::Shot s;
    // The screen is captured repeatedly until the pixel at (3, 3) shows the expected colour or
    // time runs out. The asserts below report the last capture.
    vlpc::test::PumpWindowUntil(
        nullptr, [&] { return (s = vltest::CaptureScreenRect(client)).width > 10 && s.At(3, 3) == background; },
        10000);
    ASSERT_GT(s.width, 10);
    EXPECT_EQ(s.At(3, 3), background);  // the background
    vltest::WritePng(vltest::CaptureWindow(menuOwner), folder + "\\options.png");
}

TEST_F(OptionsPanelTest, EscapeUnloadsThePanel) {
    Load();
    vle.OptionsOpen = true;
    panel->Show();
    panel->EnableDeviceCheck(true);
    MSG m{};
    // The key is addressed to a child slider, to show that Esc from any child of the panel is
    // taken.
    m.hwnd = panel->Slider(1)->Handle();
    m.message = WM_KEYDOWN;
    m.wParam = VK_ESCAPE;
    EXPECT_TRUE(panel->PreTranslate(m));
    EXPECT_FALSE(panel->Loaded());
    EXPECT_FALSE(vle.OptionsOpen);
    EXPECT_EQ(host.unloads, 1);
    // After an unload the window is gone, so Load can create it and run its load steps again.
    ASSERT_TRUE(panel->Load());  // loads again
    EXPECT_TRUE(panel->Loaded());
}

}  // namespace
