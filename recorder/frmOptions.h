// frmOptions: the recorder's options panel. Three sliders (microphone
// volume, playback volume, playback speed) that show the current Windows
// recording and playback devices, and a menu bar with the user settings:
// voice activation, dictation folder, USB handset, webcam button, mouse
// tracking, start with Windows, the Windows sound settings and the maker's
// pages. Every change applies at once; what persists goes to the settings
// file (section "VLE") or the registry, whole or not at all.
#pragma once

#include "recorder/SettingsStore.h"
#include "recorder/frmNetwork.h"
#include "recorder/vleValues.h"

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vlpc {

class UCTransparentSlider;

// ---- rules

// The recording format the panel's activation chooses from the caption of
// the host window the recorder remembered at start-up.
struct RecordFormat {
    bool compressed = true;
    int32_t sampleRate = 22050;
};
RecordFormat FormatForHostCaption(const std::string& caption, int qualityCode, RecordFormat current);
// The quality entry that matches a format: 0 compressed, 2 not 11025 Hz, else 1.
int QualityForFormat(const RecordFormat& f);
// The voice-activation entry (0..3) a step text marks, -1 for none.
int VoiceStepMark(const std::string& stepText);
// Playback speed of the speed slider (0 -> 0.5, 50 -> 1.0, 100 -> 1.5) and back.
double SpeedForSlider(int position);
int SliderForSpeed(double rate);
// The Run value of "start with Windows": the program's path in quotes, or "" (off).
std::string AutostartValue(bool on, const std::string& programFolder);
inline constexpr const char* kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const char* kRunValue = "Verolan Windows PC Recorder";
inline constexpr const char* kUsbPhoneDeviceName = "VoIPvoice USB Phone";
inline constexpr const char* kProgramVersion = "1.0.1";

// The sound devices and volumes the panel shows and sets.
class IOptionsAudio {
public:
    virtual ~IOptionsAudio() = default;
    virtual std::string PreferredRecordDevice();
    virtual std::string PreferredPlaybackDevice();
    virtual int WaveInIndex(const std::string& name);
    virtual int WaveOutIndex(const std::string& name);
    // Opens the device's volume control and gives its volume in percent (0 when none).
    virtual double MicrophoneVolumeOf(int device);
    virtual double PlaybackVolumeOf(int device);
    virtual double MicrophoneVolume();
    virtual double PlaybackVolume();
    virtual void SetMicrophoneVolume(int percent);
    virtual void SetPlaybackVolume(int percent);
    virtual void SetPlaybackRate(double rate);
    // The handset vendor's library is installed; a handset is connected.
    virtual bool UsbPhoneInstalled();
    virtual bool UsbPhoneConnected();
    // Starts the Windows sound settings; false when this system has none.
    virtual bool OpenSoundSettings(int windowsVersion);
};

// What the panel needs of the main window.
class IOptionsHost {
public:
    virtual ~IOptionsHost() = default;
    virtual std::string HostCaption() { return ""; }  // caption of the remembered host window
    virtual HICON MainIcon() { return nullptr; }      // the main window's icon (the folder dialog shows it)
    virtual bool TrayPresent() { return false; }
    virtual void SetMouseTrackMark(bool on) {}
    virtual void WebcamButtonChanged() {}
    virtual void OptionsChanged(bool hotkeysOn) {}
    virtual void PanelUnloaded() {}
    virtual void DictationFolderChosen() {}
    virtual void ShowMessage(const std::string& text, bool error) {}
    // A verb of the recorder (the folder dialog's OK): carried out now, or
    // after the verb that runs.
    virtual void RunVerb(std::function<void()> verb) { verb(); }
};

// Entries of the panel's menu, in design order.
enum class OptEntry {
    mnuOptions, mnuAudio, mnuAudioSettings, mnuQualStandard, mnuQualHigh, mnuQualOptimal, mnuVOS, mnuVOS0, mnuVOS3,
    mnuVOS2, mnuVOS1, mnuSTM, mnuNetwork, mnuEmail, mnuMMS, mnuUSBPhone, mnuWebCamVis, mnuMouse, mnuStartPostavo,
    mnuHotkey, mnuWavExt, mnuUpdate, mnuSupport, mnuHelp, mnuReadMe, mnuPostavo, mnuLink, mnuVL, mnuPhonarisHome,
    mnuOnlineHelp, Count
};

class frmOptions {
public:
    // Control ids of the panel's children.
    static constexpr int kLabel1 = 101, kLabel2 = 102, kLabel3 = 103, kLabel4 = 104, kSlider1 = 111, kSlider2 = 112,
                         kSlider3 = 113, kMinus = 120, kPlus = 130,  // + row 0..2
                         kImage = 140;  // + row 0..2: Image1b, Image1, Image1c beside the sliders
    static constexpr int kMenuBase = 41000;  // + OptEntry

    frmOptions(HINSTANCE inst, IOptionsHost& host, IOptionsAudio& audio, ISettingsStore& settings);
    ~frmOptions();

    // Creates the window hidden and runs its load steps (once per window).
    bool Load();
    bool Loaded() const { return wnd_ != nullptr; }
    void Show();  // loads first when needed; modeless
    void Hide();
    void Unload();
    bool Visible() const { return wnd_ && IsWindowVisible(wnd_); }
    HWND Handle() const { return wnd_; }
    void EnableDeviceCheck(bool on);
    void StopTimers();
    // Esc anywhere in the panel unloads it; true when the message was taken.
    bool PreTranslate(const MSG& m);

    void SetAudioQuality(int16_t quality);
    void Form_Activate();
    void OnMenu(OptEntry e);
    void tmrVolCheck_Timer();
    void tmrDeviceCheck_Timer();
    // The Webcam mark from the webcam-button flag (start-up reads the flag after loading the panel).
    void ShowWebcamMark();
    // The Mouse Tracking mark when the main window's own entry changed it.
    void ShowMouseMark(bool on) { SetCheck(OptEntry::mnuMouse, on); }
    // Speed slider moved by the main window while the rate changes.
    void ShowPlaybackRate(double rate);

    bool Checked(OptEntry e) const { return items_[Index(e)].checked; }
    bool Shown(OptEntry e) const { return items_[Index(e)].visible; }
    bool Enabled(OptEntry e) const { return items_[Index(e)].enabled; }
    std::string Caption(OptEntry e) const { return items_[Index(e)].caption; }
    UCTransparentSlider* Slider(int row) const { return sliders_[row]; }
    std::string RecordDeviceName() const { return recordDevice_; }
    std::string PlaybackDeviceName() const { return playbackDevice_; }
    frmNetwork* FolderDialog() { return network_.get(); }
    bool UsbPhoneOn() const { return vle.UsbPhone; }

    // Where "start with Windows" is written (tests point it elsewhere).
    HKEY autostartRoot = HKEY_CURRENT_USER;
    std::string autostartKey = kRunKey;

private:
    struct Item {
        std::string caption;
        bool visible = true, checked = false, enabled = true;
    };
    static int Index(OptEntry e) { return static_cast<int>(e); }
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
    void Form_Load();
    void ArrangeRows();
    void BuildMenu();
    void SetCheck(OptEntry e, bool on);
    void ShowDevices(bool moveSliders);
    void ShowDeviceRow(int row, bool moveSlider);
    void TakePreferredDevices();
    void OnSlider(int row);
    bool Store(const std::vector<std::pair<std::string, std::string>>& values);
    void ToggleUsbPhone();
    void ToggleWebcam();
    void ToggleMouse();
    void ToggleAutostart();
    void ToggleHotkeys();
    void ToggleWavExt();
    void SetVoiceStep(OptEntry e);
    void ShowFolderDialog();

    HINSTANCE inst_;
    IOptionsHost& host_;
    IOptionsAudio& audio_;
    ISettingsStore& settings_;
    HWND wnd_ = nullptr;
    HMENU menu_ = nullptr;
    HWND labels_[5]{};  // Label1..Label4 (index 1..4)
    HWND minus_[3]{}, plus_[3]{}, images_[3]{};
    UCTransparentSlider* sliders_[3]{};
    std::array<Item, static_cast<int>(OptEntry::Count)> items_{};
    bool refreshGuard_ = false;
    bool deviceCheck_ = false;
    std::string micText_ = "Microphone volume", playText_ = "Master volume";
    std::string recordDevice_, playbackDevice_;
    std::unique_ptr<frmNetwork> network_;
};

}  // namespace vlpc
