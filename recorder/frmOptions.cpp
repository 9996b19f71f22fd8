/*
 * An options panel: a topmost tool window with a menu bar built from an entry table and a menu
 * tree, and three slider rows for microphone volume, playback volume and playback speed. Load
 * creates the window and controls, then Form_Load reads settings, the registry and host state into
 * each entry's visible, enabled, checked and caption flags and rebuilds the menu from them. Menu
 * commands pass through WndProc to OnMenu; each toggle first writes its setting, and only on
 * success changes its mark and the shared vle values, so a failed write changes nothing. A 150 ms
 * timer pulls device volumes into the sliders under refreshGuard_, and an optional one-second
 * timer follows changes of the preferred devices. The folder dialog lives in network_ and is
 * released by a posted WM_APP + 1 once it has closed.
 */
#include "recorder/frmOptions.h"

#include "recorder/ApiSupport.h"
#include "recorder/UCTransparentSlider.h"
#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/modMixerHelper.h"
#include "recorder/modRegistry.h"
#include "recorder/modSkype.h"
#include "recorder/modSound.h"
#include "recorder/modText.h"
#include "recorder/modWavExt.h"
#include "recorder/modWaveDevices.h"
#include "recorder/vleValues.h"

#include <algorithm>
#include <cmath>

namespace vlpc {

// ---------------------------------------------------------------- rules

RecordFormat FormatForHostCaption(const std::string& caption, int qualityCode, RecordFormat f) {
    // Names are matched in lowercase; the digits are looked for in the raw caption, where case
    // makes no difference.
    const std::string lower = LowerCase(caption);
    const bool has11 = Contains(caption, "11"), has22 = Contains(caption, "22");
    // The first branch's phrase also contains the second branch's word, so it must be tested
    // first, or an "11" caption would get 22050. A caption containing both "11" and "22" gets
    // 11025 here.
    if (Contains(lower, "verolan quorel intranet") && (has11 || has22)) {
        f.compressed = false;
        f.sampleRate = has11 ? 11025 : 22050;
    } else if ((Contains(lower, "phonaris") || Contains(lower, "verolan")) && (has11 || has22)) {
        f.compressed = false;
        f.sampleRate = 22050;
    } else if (Contains(lower, "dragonpad")) {
        f.compressed = false;
        f.sampleRate = 11025;
    } else if (qualityCode == 1) {
        f.compressed = false;
        f.sampleRate = 11025;
    } else if (qualityCode == 2) {
        f.compressed = false;
        f.sampleRate = 22050;
    } else {
        f.compressed = true;
    }
    return f;
}

// The code part of the mapping above, reversed: compressed gives 0 whatever the rate, 11025 gives
// 1, and any other uncompressed rate gives 2. For example code 2 gives 22050, which gives 2 again.
int QualityForFormat(const RecordFormat& f) {
    if (f.compressed) return 0;
    return f.sampleRate != 11025 ? 2 : 1;
}

int VoiceStepMark(const std::string& stepText) {
    // Only a single digit from 0 to 3 yields a mark; "", "4" and "12" give -1, which leaves every
    // voice entry unchecked in Form_Load.
    if (stepText.size() == 1 && stepText[0] >= '0' && stepText[0] <= '3') return stepText[0] - '0';
    return -1;
}

// Position 50 is normal speed: 0 gives 0.5, 50 gives 1.0 and 150 gives 2.0.
double SpeedForSlider(int position) { return (position + 50) / 100.0; }

// Rounding instead of truncating keeps a rate such as 1.1, whose product is not exact in binary,
// from landing one position low. For example 1.5 gives 100.
int SliderForSpeed(double rate) { return static_cast<int>(std::lround(rate * 100 - 50)); }

// Off gives an empty value. Form_Load counts any non-empty value as on, so writing "" turns the
// mark off.
std::string AutostartValue(bool on, const std::string& programFolder) {
    // Quoted: a folder with blanks ("C:\Program Files\...") must not start "C:\Program".
    return on ? "\"" + programFolder + "\\vlpc.exe\"" : "";
}

// ---------------------------------------------------------------- the machine's sound devices

std::string IOptionsAudio::PreferredRecordDevice() { return GetPreferredRecordDevice(); }
bool IOptionsAudio::UsbPhoneInstalled() { return IsUSBPhoneApiInstalled(); }
bool IOptionsAudio::UsbPhoneConnected() { return IsUSBPhoneConnected(); }
std::string IOptionsAudio::PreferredPlaybackDevice() { return GetPreferredPlaybackDevice(); }
int IOptionsAudio::WaveInIndex(const std::string& name) { return GetWaveInDeviceIndex(name); }
int IOptionsAudio::WaveOutIndex(const std::string& name) { return GetWaveOutDeviceIndex(name); }
// A negative mixer result is clamped to 0, which puts the slider at its low end.
double IOptionsAudio::MicrophoneVolumeOf(int device) { return std::max(0, InitInputMixer(device)); }
double IOptionsAudio::PlaybackVolumeOf(int device) { return std::max(0, InitOutputMixer(device)); }
double IOptionsAudio::MicrophoneVolume() { return GetInputVolumePercent(); }
double IOptionsAudio::PlaybackVolume() { return GetOutputVolumePercent(); }
void IOptionsAudio::SetMicrophoneVolume(int percent) { SetInputVolumePercent(percent); }
void IOptionsAudio::SetPlaybackVolume(int percent) { SetOutputVolumePercent(percent); }
void IOptionsAudio::SetPlaybackRate(double rate) { vlpc::SetPlaybackRate(rate); }

bool IOptionsAudio::OpenSoundSettings(int windowsVersion) {
    // The sound control panel applet; a system without it (Wine) has nothing to start.
    char found[MAX_PATH] = {};
    // Returns false only when the applet cannot be found on the search path; that is the only case
    // in which OnMenu shows its message.
    if (!SearchPathA(nullptr, "mmsys.cpl", nullptr, sizeof found, found, nullptr)) return false;
    // The trailing argument depends only on whether the version code is 2.
    std::string line = std::string("RUNDLL32 shell32.dll,Control_RunDLL mmsys.cpl,,") + (windowsVersion == 2 ? "0" : "2");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWMINIMIZED;
    PROCESS_INFORMATION pi{};
    // The process is not waited for, so both handles are closed at once.
    if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    return true;  // errors of the start are ignored
}

// ---------------------------------------------------------------- the panel

namespace {

constexpr const char* kClass = "frmOptions";
// Timer ids for the 150 ms volume refresh and the one-second device check.
constexpr UINT_PTR kVolTimer = 1, kDeviceTimer = 2;
// Client-area size; Load grows it by the caption, borders and menu bar.
constexpr int kClientW = 380, kClientH = 230;
constexpr int kSliderW = 260, kSliderH = 20, kRowPitch = 58, kLabelH = 16, kImageSize = 16;

// One caption pair per entry. Load installs the English text, and Form_Load overwrites it with the
// German one only where that is not null.
struct EntryText {
    OptEntry entry;
    const char* english;
    const char* german;  // null: unchanged
};
const EntryText kEntries[] = {
    {OptEntry::mnuOptions, "Settings", "Einstellungen"},
    {OptEntry::mnuAudio, "Audio", nullptr},
    {OptEntry::mnuAudioSettings, "Audio Settings", "Audioeigenschaften"},
    {OptEntry::mnuQualStandard, "Standard Quality", "Aufnahme mit Standard Qualit\xE4t"},
    {OptEntry::mnuQualHigh, "High Quality", "Aufnahme mit hoher Qualit\xE4t"},
    {OptEntry::mnuQualOptimal, "Optimal Quality", "Aufnahme mit optimaler Qualit\xE4t"},
    {OptEntry::mnuVOS, "Voice Activation", nullptr},
    {OptEntry::mnuVOS0, "Off", "Aus"},
    {OptEntry::mnuVOS3, "High sensitivity", "Hohe Empfindlichkeit"},
    {OptEntry::mnuVOS2, "Normal sensitivity", "Normale Empfindlichkeit"},
    {OptEntry::mnuVOS1, "Low sensitivity", "Geringe Empfindlichkeit"},
    {OptEntry::mnuSTM, "Selective Docking", "Selektives Andocken"},
    {OptEntry::mnuNetwork, "Set dictation folder", "Diktatordner festlegen"},
    {OptEntry::mnuEmail, "E-Mail ...", nullptr},
    {OptEntry::mnuMMS, "MMS ...", nullptr},
    {OptEntry::mnuUSBPhone, "Skype USB Phone", "Skype Telefon"},
    {OptEntry::mnuWebCamVis, "Webcam", nullptr},
    {OptEntry::mnuMouse, "Mouse Tracking", nullptr},
    {OptEntry::mnuStartPostavo, "Start PC Recorder with Windows", "PC Recorder mit Windows starten"},
    {OptEntry::mnuHotkey, "Hotkeys", nullptr},
    {OptEntry::mnuWavExt, "Open audio files with Phonaris", "Audiodateien immer mit PC Recorder \xF6" "ffnen"},
    {OptEntry::mnuUpdate, "Update", "Diktierger\xE4te"},
    {OptEntry::mnuSupport, "Support", nullptr},
    {OptEntry::mnuHelp, "Help", "Hilfe"},
    {OptEntry::mnuReadMe, "Read-Me", "Phonaris Hilfe"},
    {OptEntry::mnuPostavo, "www.verolan.com", "Phonaris"},
    {OptEntry::mnuLink, "Links", nullptr},
    {OptEntry::mnuVL, "Verolan Home", nullptr},
    {OptEntry::mnuPhonarisHome, "Phonaris Home", nullptr},
    {OptEntry::mnuOnlineHelp, "Online Help", nullptr},
};

// The menu's shape: top-level entries with their submenus; a separator is Count.
struct Node {
    // An entry with children becomes a popup, one without becomes a command; the Count value marks
    // a separator.
    OptEntry entry;
    std::vector<Node> children;
};
const std::vector<Node>& MenuTree() {
    // Built once and shared by every BuildMenu call.
    static const std::vector<Node> tree = {
        {OptEntry::mnuOptions,
         {{OptEntry::mnuAudio,
           {{OptEntry::mnuAudioSettings, {}},
            {OptEntry::Count, {}},
            {OptEntry::mnuQualStandard, {}},
            {OptEntry::mnuQualHigh, {}},
            {OptEntry::mnuQualOptimal, {}}}},
          {OptEntry::mnuVOS,
           {{OptEntry::mnuVOS0, {}}, {OptEntry::mnuVOS3, {}}, {OptEntry::mnuVOS2, {}}, {OptEntry::mnuVOS1, {}}}},
          {OptEntry::mnuSTM, {}},
          {OptEntry::mnuNetwork, {}},
          {OptEntry::Count, {}},
          {OptEntry::mnuEmail, {}},
          {OptEntry::mnuMMS, {}},
          {OptEntry::mnuUSBPhone, {}},
          {OptEntry::mnuWebCamVis, {}},
          {OptEntry::mnuMouse, {}},
          {OptEntry::mnuStartPostavo, {}},
          {OptEntry::mnuHotkey, {}}}},
        {OptEntry::mnuWavExt, {}},
        {OptEntry::mnuUpdate, {}},
        {OptEntry::mnuSupport, {}},
        {OptEntry::mnuHelp, {{OptEntry::mnuReadMe, {}}, {OptEntry::mnuPostavo, {}}}},
        {OptEntry::mnuLink,
         {{OptEntry::mnuVL, {}}, {OptEntry::mnuPhonarisHome, {}}, {OptEntry::mnuOnlineHelp, {}}}},
    };
    return tree;
}

}  // namespace

// Only keeps references; no window exists until Load.
frmOptions::frmOptions(HINSTANCE inst, IOptionsHost& host, IOptionsAudio& audio, ISettingsStore& settings)
    : inst_(inst), host_(host), audio_(audio), settings_(settings) {}

frmOptions::~frmOptions() {
    // The folder dialog, which is owned by this window, goes before its owner is destroyed.
    network_.reset();
    if (wnd_ && IsWindow(wnd_)) DestroyWindow(wnd_);  // its menu goes with it
}

bool frmOptions::Load() {
    // Calling Load again is harmless: an existing window is kept as it is.
    if (wnd_) return true;
    // The slider class must be registered before the rows below create sliders.
    UCTransparentSlider::Register(inst_);
    // 2. The inactive caption colour of Windows.
    if (!RegisterWindowClassOnce(inst_, kClass, WndProc, reinterpret_cast<HBRUSH>(COLOR_INACTIVECAPTION + 1)))
        return false;
    RECT r{0, 0, kClientW, kClientH};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    // TRUE accounts for the menu bar, so the client area stays 380 by 230 once the menu is set.
    AdjustWindowRectEx(&r, style, TRUE, WS_EX_TOOLWINDOW);
    // Passing this as the create parameter lets WndProc bind the object at WM_NCCREATE.
    wnd_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClass, "Options - Verolan Windows PC Recorder", style, 80,
                           80, r.right - r.left, r.bottom - r.top, nullptr, nullptr, inst_, this);
    if (!wnd_) return false;
    // Labels are created at the origin with a placeholder width; ArrangeRows places them later.
    auto label = [&](int id, const char* text, DWORD align) {
        HWND l = CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | align | SS_NOPREFIX, 0, 0, 10, kLabelH,
                                 wnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst_, nullptr);
        SendMessageA(l, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return l;
    };
    labels_[1] = label(kLabel1, "", SS_CENTER);
    labels_[2] = label(kLabel2, "Microphone volume", SS_LEFT);
    labels_[3] = label(kLabel3, "Master volume", SS_LEFT);
    labels_[4] = label(kLabel4, "Playback speed", SS_LEFT);
    for (int row = 0; row < 3; ++row) {
        // Row 0 is the microphone, row 1 playback and row 2 speed; each slider's callback carries
        // its row into OnSlider.
        sliders_[row] = UCTransparentSlider::Create(wnd_, kSlider1 + row, 0, 0, kSliderW, kSliderH);
        if (sliders_[row]) sliders_[row]->ChangedPosition = [this, row] { OnSlider(row); };
        minus_[row] = label(kMinus + row, "-", SS_CENTER);
        plus_[row] = label(kPlus + row, "+", SS_CENTER);
        images_[row] = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON | SS_REALSIZECONTROL, 0, 0,
                                       kImageSize, kImageSize, wnd_,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(kImage + row)), inst_, nullptr);
        if (HICON icon = host_.MainIcon())
            SendMessageA(images_[row], STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    }
    for (const EntryText& t : kEntries) items_[Index(t.entry)].caption = t.english;
    // BuildMenu skips a hidden entry together with its whole submenu, so hiding the help entry
    // also removes its two children.
    for (OptEntry e : {OptEntry::mnuEmail, OptEntry::mnuMMS, OptEntry::mnuHotkey, OptEntry::mnuWavExt,
                       OptEntry::mnuUpdate, OptEntry::mnuSupport, OptEntry::mnuHelp, OptEntry::mnuPhonarisHome,
                       OptEntry::mnuOnlineHelp})
        items_[Index(e)].visible = false;  // hidden at design
    BuildMenu();  // the menu bar first: the layout works in the client area below it
    Form_Load();
    SetTimer(wnd_, kVolTimer, 150, nullptr);  // the volume refresh runs from the start
    return true;
}

void frmOptions::Form_Load() {
    // Called from Load after the first menu build. It rebuilds the menu at its end, because the
    // steps below change entry flags.
    const bool german = IsGerman();
    // 1. The caption words without device names.
    micText_ = "Microphone volume";
    playText_ = "Master volume";
    // 3. Language.
    if (german) {
        for (const EntryText& t : kEntries)
            if (t.german) items_[Index(t.entry)].caption = t.german;
        micText_ = "Mikrofon-Empfindlichkeit";
        playText_ = "Wiedergabe-Lautst\xE4rke";
        SetWindowTextA(labels_[4], "Abspielgeschwindigkeit");
        SetWindowTextA(wnd_, "Optionen - Verolan Windows PC Recorder");
    } else {
        // In English the read-me entry is hidden.
        items_[Index(OptEntry::mnuReadMe)].visible = false;
        SetWindowTextA(wnd_, "Options - Verolan Windows PC Recorder");
    }
    // 4. The dictation folder entry is there: the quality entries are not.
    if (items_[Index(OptEntry::mnuNetwork)].visible && items_[Index(OptEntry::mnuNetwork)].enabled)
        for (OptEntry e : {OptEntry::mnuQualStandard, OptEntry::mnuQualHigh, OptEntry::mnuQualOptimal})
            items_[Index(e)].visible = false;
    // 5. - 6.
    items_[Index(OptEntry::mnuStartPostavo)].checked = !GetRegString(autostartRoot, autostartKey, kRunValue).empty();
    std::string hotk;
    settings_.Read(ini::HOTK.name, hotk);
    // Only the exact text "OFF" unchecks; an empty value leaves the entry checked.
    items_[Index(OptEntry::mnuHotkey)].checked = hotk != "OFF";
    // 7. - 8.
    items_[Index(OptEntry::mnuSTM)].enabled = false;
    SetWindowTextA(labels_[1], (std::string("Version ") + kProgramVersion).c_str());
    // The layout needs the menu bar already set, since it measures the client area below it.
    ArrangeRows();
    // 9. - 10.
    items_[Index(OptEntry::mnuSTM)].checked = host_.TrayPresent();
    // The key's default is the starting value, which stays if the read does not overwrite it.
    std::string mtrack = ini::MTRACK.def;
    settings_.Read(ini::MTRACK.name, mtrack);
    MouseTracking = IniBoolOneZero(mtrack);
    items_[Index(OptEntry::mnuMouse)].checked = MouseTracking;
    host_.SetMouseTrackMark(MouseTracking);
    // 11. Voice activation.
    std::string step = ini::VOSSTEP.def, flag = ini::VOS.def;
    settings_.Read(ini::VOSSTEP.name, step);
    settings_.Read(ini::VOS.name, flag);
    vle.VosStepText = step;
    vle.VosValue = static_cast<int32_t>(ParseLong(flag));
    for (OptEntry e : {OptEntry::mnuVOS0, OptEntry::mnuVOS1, OptEntry::mnuVOS2, OptEntry::mnuVOS3})
        items_[Index(e)].checked = false;
    // Indexed by the step digit, so "2" marks mnuVOS2, although the menu lists the entries in the
    // order 0, 3, 2, 1.
    const OptEntry marks[] = {OptEntry::mnuVOS0, OptEntry::mnuVOS1, OptEntry::mnuVOS2, OptEntry::mnuVOS3};
    int mark = VoiceStepMark(step);
    if (mark >= 0) items_[Index(marks[mark])].checked = true;
    // 12. The USB handset, when its software and a handset are there.
    if (audio_.UsbPhoneInstalled() && audio_.UsbPhoneConnected()) {
        items_[Index(OptEntry::mnuUSBPhone)].visible = true;
        items_[Index(OptEntry::mnuUSBPhone)].checked = vle.UsbPhone;
        if (vle.UsbPhone)
            recordDevice_ = playbackDevice_ = kUsbPhoneDeviceName;
        else
            TakePreferredDevices();
    } else {
        items_[Index(OptEntry::mnuUSBPhone)].checked = false;
        items_[Index(OptEntry::mnuUSBPhone)].visible = false;
        TakePreferredDevices();
    }
    // The webcam mark is the inverse of the button flag.
    items_[Index(OptEntry::mnuWebCamVis)].checked = !vle.WebcamButtonFlag;
    // 13. Devices, volumes, normal speed.
    ShowDevices(true);
    // 14. The images beside the sliders are hidden.
    for (HWND image : images_) ShowWindow(image, SW_HIDE);
    BuildMenu();
}

void frmOptions::TakePreferredDevices() {
    // Only names are kept here; ShowDeviceRow looks up the device numbers.
    recordDevice_ = audio_.PreferredRecordDevice();
    playbackDevice_ = audio_.PreferredPlaybackDevice();
}

void frmOptions::ShowDevices(bool moveSliders) {
    // With moveSliders false only the captions and device numbers are refreshed. With true the
    // volume sliders follow the devices, and the speed slider goes to 50, which SpeedForSlider
    // reads as 1.0.
    ShowDeviceRow(0, moveSliders);
    ShowDeviceRow(1, moveSliders);
    if (moveSliders && sliders_[2]) sliders_[2]->SetPosition(50);
}

// One device row (0 microphone, 1 playback): its number looked up from the
// kept name, the caption with the name, the slider at that device's volume.
void frmOptions::ShowDeviceRow(int row, bool moveSlider) {
    const bool mic = row == 0;
    const std::string& name = mic ? recordDevice_ : playbackDevice_;
    int32_t& index = mic ? vle.InputDeviceIndex : vle.OutputDeviceIndex;
    // The number is written into the shared vle field, so the recorder uses the device named in
    // the caption.
    index = mic ? audio_.WaveInIndex(name) : audio_.WaveOutIndex(name);
    SetWindowTextA(labels_[row + 2], ((mic ? micText_ : playText_) + " (" + TrimBlanks(name) + ")").c_str());
    if (!moveSlider || !sliders_[row]) return;
    double volume = mic ? audio_.MicrophoneVolumeOf(index) : audio_.PlaybackVolumeOf(index);
    // The volume in percent, rounded, becomes the slider position.
    sliders_[row]->SetPosition(static_cast<int>(std::lround(volume)));
}

void frmOptions::ArrangeRows() {
    RECT cr;
    GetClientRect(wnd_, &cr);
    // With a 380 by 230 client area, left is 60 and middle is 97, so the rows sit at y 39, 97 and
    // 155, and the version label sits at x 90, y 213.
    const int W = cr.right, H = cr.bottom;
    SetWindowPos(labels_[1], nullptr, (W - 200) / 2, H - static_cast<int>(1.1 * kLabelH), 200, kLabelH, SWP_NOZORDER);
    const int left = (W - kSliderW) / 2;
    const int middle = (H - kSliderH) / 2 - kLabelH / 2;
    for (int row = 0; row < 3; ++row) {
        int top = middle + (row - 1) * kRowPitch;
        if (sliders_[row]) MoveWindow(sliders_[row]->Handle(), left, top, kSliderW, kSliderH, TRUE);
        // The caption above its slider, indented; "-" and "+" beside the two ends.
        SetWindowPos(labels_[row + 2], nullptr, left + 25, top - kLabelH - 4, kSliderW - 25, kLabelH, SWP_NOZORDER);
        SetWindowPos(minus_[row], nullptr, left - 16, top + 2, 12, kLabelH, SWP_NOZORDER);
        SetWindowPos(plus_[row], nullptr, left + kSliderW + 4, top + 2, 12, kLabelH, SWP_NOZORDER);
        // The row's image left of the slider.
        SetWindowPos(images_[row], nullptr, left - kImageSize - 4, top - 4, kImageSize, kImageSize, SWP_NOZORDER);
    }
}

void frmOptions::BuildMenu() {
    // Without a window there is no bar to set, and the entry flags are used at the next build.
    if (!wnd_) return;
    // A fresh bar is built each time. It is set before the old one is destroyed, so the window
    // never holds a destroyed menu.
    HMENU bar = CreateMenu();
    std::function<void(HMENU, const std::vector<Node>&)> fill = [&](HMENU into, const std::vector<Node>& nodes) {
        for (const Node& n : nodes) {
            if (n.entry == OptEntry::Count) {
                // Separators are added even when the entries next to them are hidden.
                AppendMenuA(into, MF_SEPARATOR, 0, nullptr);
                continue;
            }
            const Item& it = items_[Index(n.entry)];
            if (!it.visible) continue;
            UINT flags = MF_STRING | (it.checked ? MF_CHECKED : 0) | (it.enabled ? 0 : MF_GRAYED);
            if (n.children.empty()) {
                // Command ids are kMenuBase plus the entry's index, which WndProc maps back. Popup
                // items carry a menu handle instead, so commands come only from leaves.
                AppendMenuA(into, flags, static_cast<UINT_PTR>(kMenuBase + Index(n.entry)), it.caption.c_str());
            } else {
                HMENU sub = CreatePopupMenu();
                fill(sub, n.children);
                AppendMenuA(into, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), it.caption.c_str());
            }
        }
    };
    fill(bar, MenuTree());
    SetMenu(wnd_, bar);
    if (menu_) DestroyMenu(menu_);
    menu_ = bar;
    DrawMenuBar(wnd_);
}

void frmOptions::SetCheck(OptEntry e, bool on) {
    // Both the flag, used by the next BuildMenu, and the live menu are updated.
    items_[Index(e)].checked = on;
    if (menu_) CheckMenuItem(menu_, static_cast<UINT>(kMenuBase + Index(e)), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void frmOptions::Show() {
    // Show loads the window on demand.
    if (!Load()) return;
    ShowWindow(wnd_, SW_SHOW);
    SetForegroundWindow(wnd_);
    SetFocus(wnd_);
}

void frmOptions::Hide() {
    if (wnd_) ShowWindow(wnd_, SW_HIDE);
}

void frmOptions::Unload() {
    if (!wnd_) return;
    network_.reset();
    HWND w = wnd_;
    // Timers are stopped while wnd_ still names the window, since StopTimers does nothing without
    // it.
    StopTimers();
    // wnd_ is cleared before DestroyWindow, so WM_ACTIVATE during the teardown does not run
    // Form_Activate. The slider pointers are cleared too, because the sliders die with their
    // parent.
    wnd_ = nullptr;
    for (auto& s : sliders_) s = nullptr;
    DestroyWindow(w);
    if (menu_) menu_ = nullptr;  // destroyed with the window
    vle.OptionsOpen = false;
    // The host is told only after the window is gone.
    host_.PanelUnloaded();
}

void frmOptions::EnableDeviceCheck(bool on) {
    // The flag is kept even without a window, but the timer only starts or stops when a window
    // exists.
    deviceCheck_ = on;
    if (!wnd_) return;
    if (on)
        SetTimer(wnd_, kDeviceTimer, 1000, nullptr);
    else
        KillTimer(wnd_, kDeviceTimer);
}

void frmOptions::StopTimers() {
    if (!wnd_) return;
    KillTimer(wnd_, kVolTimer);
    KillTimer(wnd_, kDeviceTimer);
    deviceCheck_ = false;
}

bool frmOptions::PreTranslate(const MSG& m) {
    // Only keys aimed at the panel or one of its children count.
    if (!wnd_ || (m.hwnd != wnd_ && !IsChild(wnd_, m.hwnd))) return false;
    if ((m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) || (m.message == WM_CHAR && m.wParam == 27)) {
        // Escape, as a key or as character 27, closes the panel, and the message is reported as
        // handled.
        Unload();
        return true;
    }
    return false;
}

void frmOptions::SetAudioQuality(int16_t quality) {
    for (OptEntry e : {OptEntry::mnuQualStandard, OptEntry::mnuQualHigh, OptEntry::mnuQualOptimal}) SetCheck(e, false);
    const OptEntry entries[] = {OptEntry::mnuQualStandard, OptEntry::mnuQualHigh, OptEntry::mnuQualOptimal};
    // The three marks are cleared first, so a value outside 0 to 2 leaves all three unchecked and
    // AudioQuality unchanged.
    if (quality < 0 || quality > 2) return;
    vle.AudioQuality = quality;
    SetCheck(entries[quality], true);
}

void frmOptions::Form_Activate() {
    // Each activation recomputes the format from the host's caption. For example stored quality 2
    // with a caption that matches no rule gives uncompressed 22050 and marks the high entry; a
    // caption with the third rule's word gives 11025 and quality 1 whatever was stored.
    RecordFormat f{vle.CompressedFormat, vle.RecordSampleRate};
    f = FormatForHostCaption(host_.HostCaption(), vle.AudioQuality, f);
    vle.CompressedFormat = f.compressed;
    vle.RecordSampleRate = f.sampleRate;
    SetAudioQuality(static_cast<int16_t>(QualityForFormat(f)));
}

void frmOptions::OnSlider(int row) {
    UCTransparentSlider* s = sliders_[row];
    if (!s) return;
    // The speed row always applies its value, whether the user or the code moved it.
    if (row == 2) {
        vle.PlaybackRate = SpeedForSlider(s->Position());
        audio_.SetPlaybackRate(vle.PlaybackRate);
        return;
    }
    // While the timer copies device volumes into the sliders, the volume rows must not write them
    // back to the devices.
    if (refreshGuard_) return;
    if (row == 0)
        audio_.SetMicrophoneVolume(s->Position());
    else
        audio_.SetPlaybackVolume(s->Position());
}

void frmOptions::ShowWebcamMark() { SetCheck(OptEntry::mnuWebCamVis, !vle.WebcamButtonFlag); }

void frmOptions::ShowPlaybackRate(double rate) {
    if (sliders_[2]) sliders_[2]->SetPosition(SliderForSpeed(rate));
}

void frmOptions::tmrVolCheck_Timer() {
    refreshGuard_ = true;
    // The flag is set around both SetPosition calls, so OnSlider ignores the position changes they
    // cause.
    if (sliders_[0]) sliders_[0]->SetPosition(static_cast<int>(std::lround(audio_.MicrophoneVolume())));
    if (sliders_[1]) sliders_[1]->SetPosition(static_cast<int>(std::lround(audio_.PlaybackVolume())));
    refreshGuard_ = false;
}

void frmOptions::tmrDeviceCheck_Timer() {
    // With the phone on, both rows are pinned to the phone, so preferred-device changes are
    // ignored.
    if (vle.UsbPhone || !wnd_) return;
    // The volume timer is stopped for the refresh and restarted afterwards, which also restarts
    // its 150 ms interval.
    KillTimer(wnd_, kVolTimer);
    for (int row = 0; row < 2; ++row) {
        std::string now = row == 0 ? audio_.PreferredRecordDevice() : audio_.PreferredPlaybackDevice();
        std::string& kept = row == 0 ? recordDevice_ : playbackDevice_;
        if (now.empty() || now == kept) continue;  // an empty name changes nothing
        kept = now;
        ShowDeviceRow(row, true);
    }
    SetTimer(wnd_, kVolTimer, 150, nullptr);
}

bool frmOptions::Store(const std::vector<std::pair<std::string, std::string>>& values) {
    // All pairs go out in one write. On false the caller returns before touching marks or vle, so
    // the panel keeps showing the setting that is still stored.
    if (WriteSettingsWhole(settings_, values)) return true;
    host_.ShowMessage(IsGerman() ? "Die Einstellung konnte nicht gespeichert werden (ist die Datei verolan.ini "
                                   "schreibgesch\xFCtzt?). Die bisherige Einstellung bleibt."
                                 : "The setting could not be saved (is the file verolan.ini write-protected?). "
                                   "The previous setting stays.",
                      true);
    return false;
}

void frmOptions::SetVoiceStep(OptEntry e) {
    // Any entry other than 0, 1 and 2 counts as 3. The flag is 0 only for Off; for example mnuVOS2
    // stores "2" and "1".
    const char* step = e == OptEntry::mnuVOS0 ? "0" : e == OptEntry::mnuVOS1 ? "1" : e == OptEntry::mnuVOS2 ? "2" : "3";
    int32_t flag = e == OptEntry::mnuVOS0 ? 0 : 1;
    if (!Store({{ini::VOSSTEP.name, step}, {ini::VOS.name, std::to_string(flag)}})) return;
    for (OptEntry m : {OptEntry::mnuVOS0, OptEntry::mnuVOS1, OptEntry::mnuVOS2, OptEntry::mnuVOS3}) SetCheck(m, m == e);
    vle.VosStepText = step;
    vle.VosValue = flag;
}

void frmOptions::ToggleUsbPhone() {
    bool on = !Checked(OptEntry::mnuUSBPhone);
    // Only after the write succeeded do the mark, vle.UsbPhone and the device rows follow.
    if (!Store({{ini::USBPhone.name, on ? kTrueText : "0"}})) return;
    SetCheck(OptEntry::mnuUSBPhone, on);
    vle.UsbPhone = on;
    if (on)
        recordDevice_ = playbackDevice_ = kUsbPhoneDeviceName;
    else
        TakePreferredDevices();
    ShowDevices(true);
}

void frmOptions::ToggleWebcam() {
    // The mark is the inverse of the flag: checked, the webcam button shows.
    bool flagOn = Checked(OptEntry::mnuWebCamVis);
    if (!Store({{ini::WCAMV.name, flagOn ? kTrueText : "0"}})) return;
    vle.WebcamButtonFlag = flagOn;
    SetCheck(OptEntry::mnuWebCamVis, !flagOn);
    host_.WebcamButtonChanged();
}

void frmOptions::ToggleMouse() {
    bool on = !Checked(OptEntry::mnuMouse);
    if (!Store({{ini::MTRACK.name, on ? "1" : "0"}})) return;
    SetCheck(OptEntry::mnuMouse, on);
    MouseTracking = on;
    host_.SetMouseTrackMark(on);
}

void frmOptions::ToggleAutostart() {
    bool on = !Checked(OptEntry::mnuStartPostavo);
    std::string value = AutostartValue(on, ProgramFolder());
    // The value is read back, and success needs the stored text to equal it; switching off writes
    // "" and must read "" back.
    if (!SaveRegString(autostartRoot, autostartKey, kRunValue, value) ||
        GetRegString(autostartRoot, autostartKey, kRunValue) != value) {
        host_.ShowMessage(IsGerman() ? "Der Autostart-Eintrag konnte nicht geschrieben werden."
                                     : "The start-with-Windows entry could not be written.",
                          true);
        return;
    }
    SetCheck(OptEntry::mnuStartPostavo, on);
}

void frmOptions::ToggleHotkeys() {
    bool on = !Checked(OptEntry::mnuHotkey);
    // "ON" and "OFF" match the test Form_Load uses for this key.
    if (!Store({{ini::HOTK.name, on ? "ON" : "OFF"}})) return;
    SetCheck(OptEntry::mnuHotkey, on);
    host_.OptionsChanged(on);
}

void frmOptions::ToggleWavExt() {
    bool on = !Checked(OptEntry::mnuWavExt);
    if (!Store({{ini::WAVEXT.name, on ? "1" : "0"}})) return;
    // The file association changes only after the setting was stored.
    if (on)
        RegisterWavExtension();
    else
        RestoreWavExtension();
    SetCheck(OptEntry::mnuWavExt, on);
}

void frmOptions::ShowFolderDialog() {
    // A visible dialog is just kept. A hidden or closed one is replaced by a new one.
    if (network_ && network_->Visible()) return;
    frmNetwork::Callbacks cb;
    cb.message = [this](const std::string& text) { host_.ShowMessage(text, true); };
    // OK runs as a verb of the host instead of inside the dialog's own handler.
    cb.run = [this](std::function<void()> verb) { host_.RunVerb(std::move(verb)); };
    cb.accepted = [this] {
        Hide();
        host_.DictationFolderChosen();
    };
    // Released once it has unloaded (not from inside its own handler).
    cb.closed = [this] {
        // Without a panel window nothing is posted, and the dialog stays in network_ until Unload
        // or the next call replaces it.
        if (wnd_) PostMessageA(wnd_, WM_APP + 1, 0, 0);
    };
    network_ = std::make_unique<frmNetwork>(inst_, wnd_, settings_, cb);
    network_->icon = host_.MainIcon();
    network_->Show();
}

void frmOptions::OnMenu(OptEntry e) {
    const bool german = IsGerman();
    // Entries without a case here, such as popups and the greyed docking entry, do nothing.
    switch (e) {
        case OptEntry::mnuAudioSettings:
            if (!audio_.OpenSoundSettings(GetWindowsVersionCode()))
                host_.ShowMessage(german ? "Die Audioeigenschaften von Windows sind auf diesem System nicht "
                                           "verf\xFCgbar. Bitte stellen Sie die Audioger\xE4te in der "
                                           "Systemsteuerung des Systems ein."
                                         : "The Windows audio settings are not available on this system. Please set "
                                           "up the sound devices in the system's own control panel.",
                                  false);
            break;
        case OptEntry::mnuQualStandard: SetAudioQuality(0); break;
        case OptEntry::mnuQualHigh: SetAudioQuality(1); break;
        case OptEntry::mnuQualOptimal: SetAudioQuality(2); break;
        case OptEntry::mnuVOS0:
        case OptEntry::mnuVOS1:
        case OptEntry::mnuVOS2:
        case OptEntry::mnuVOS3: SetVoiceStep(e); break;
        case OptEntry::mnuNetwork: ShowFolderDialog(); break;
        case OptEntry::mnuUSBPhone: ToggleUsbPhone(); break;
        case OptEntry::mnuWebCamVis: ToggleWebcam(); break;
        case OptEntry::mnuMouse: ToggleMouse(); break;
        case OptEntry::mnuStartPostavo: ToggleAutostart(); break;
        case OptEntry::mnuHotkey: ToggleHotkeys(); break;
        case OptEntry::mnuWavExt: ToggleWavExt(); break;
        case OptEntry::mnuReadMe: {
            std::string line = "notepad.exe LiesMich VLE.txt";
            STARTUPINFOA si{};
            si.cb = sizeof si;
            si.dwFlags = STARTF_USESHOWWINDOW;
            si.wShowWindow = SW_SHOWMAXIMIZED;
            PROCESS_INFORMATION pi{};
            std::string folder = ProgramFolder();
            // CreateProcessA may write into the command line, hence the writable buffer. The
            // program folder is the working directory, so the relative file name resolves there.
            if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi)) {
                CloseHandle(pi.hThread);
                CloseHandle(pi.hProcess);
            }
            break;
        }
        case OptEntry::mnuUpdate:
            // The language decides which page opens.
            ShellOpen(german ? "http://www.verolan.de/diktiergeraete.html" : "http://www.verolan.com/update.html", "open");
            break;
        case OptEntry::mnuSupport: ShellOpen("mailto:support@verolan.com", "open"); break;
        case OptEntry::mnuVL: ShellOpen(german ? "http://www.verolan.de" : "http://www.verolan.com", "open"); break;
        default: break;
    }
}

LRESULT CALLBACK frmOptions::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The object is bound at WM_NCCREATE from the this pointer given to CreateWindowExA. Messages
    // arriving before that find no object and go to DefWindowProcA.
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<frmOptions*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<frmOptions*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    // After WM_NCDESTROY, or for a window other than the current one, the object is not consulted.
    if (!self || msg == WM_NCDESTROY || (self->wnd_ && self->wnd_ != wnd)) return DefWindowProcA(wnd, msg, wp, lp);
    switch (msg) {
        case WM_COMMAND: {
            int id = LOWORD(wp);
            // A high word of 0 marks a menu command; ids outside the entry range are dropped.
            if (HIWORD(wp) == 0 && id >= kMenuBase && id < kMenuBase + Index(OptEntry::Count))
                self->OnMenu(static_cast<OptEntry>(id - kMenuBase));
            return 0;
        }
        case WM_TIMER:
            if (wp == kVolTimer) self->tmrVolCheck_Timer();
            if (wp == kDeviceTimer) self->tmrDeviceCheck_Timer();
            return 0;
        case WM_ACTIVATE:
            if (LOWORD(wp) != WA_INACTIVE && self->wnd_) self->Form_Activate();
            break;
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wp);
            // The labels are painted in the inactive-caption colours, matching the class
            // background chosen in Load.
            SetTextColor(dc, GetSysColor(COLOR_INACTIVECAPTIONTEXT));
            SetBkColor(dc, GetSysColor(COLOR_INACTIVECAPTION));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_INACTIVECAPTION));
        }
        case WM_KEYDOWN:
            if (wp == VK_ESCAPE && self->wnd_) {
                self->Unload();
                return 0;
            }
            break;
        case WM_CLOSE:
            self->Unload();
            return 0;
        case WM_APP + 1:
            // The dialog is released only once it has no window, so a dialog opened again before
            // the posted message arrives is kept.
            if (self->network_ && !self->network_->Handle()) self->network_.reset();
            return 0;
        default: break;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace vlpc
