// The recorder's main window vle: a borderless, always-on-top Win32 window
// with the state display, the keypad and transport images, the name field,
// the tray icon and the menus. It fills the core's seams (state display,
// file view, main-window actions) and the keypad's host.
#pragma once

#include "recorder/SettingsStore.h"
#include "recorder/clsSystray.h"
#include "recorder/frmBackupFiles.h"
#include "recorder/frmUSBPhoneTrap.h"
#include "recorder/frmOptions.h"
#include "recorder/vleCaptions.h"
#include "recorder/vleDragDrop.h"
#include "recorder/vleKeypad.h"
#include "recorder/vleLayout.h"
#include "recorder/vlePictureView.h"
#include "recorder/vleSeams.h"
#include "recorder/vleStartup.h"
#include "recorder/vleStateDisplay.h"
#include "recorder/vleTracking.h"
#include "recorder/vleVerbQueue.h"
#include "recorder/vleValues.h"

#include <windows.h>
#include <shellapi.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace vlpc {

inline constexpr const char* kProgramTitle = "Verolan PC Recorder";
inline constexpr const char* kRevision = "1";

// Control ids of the window's children (tests find controls by them).
namespace ctl {
inline constexpr int lblPos = 1001, lblPos1 = 1002, lblLen = 1003, lblDate = 1004, lblRecNum = 1005, lblVL = 1006,
                     lblCover = 1007, txtPOName = 1008, shpLevel = 1009, frmVerolan = 1010, imgVL = 1011,
                     imgCAM = 1012, imgPhoto = 1013, cmdNEW = 1014, cmdNEXT = 1015;
inline constexpr int btnAud0 = 1100;    // + index 0..12
inline constexpr int btnAudio0 = 1200;  // + index 0..9
inline constexpr int menuBase = 40000;  // + Menu
}  // namespace ctl

// How much of the start-up the window runs itself (tests leave out the
// single-instance checks and the machine-wide set-up).
struct LoadOptions {
    bool instanceChecks = true;
    bool systemSetup = true;
    bool trayIcon = true;
    bool messagingServer = true;
    bool dropTarget = true;  // the OLE helper as the window's drop target
};

class vleWindow : public IStateDisplay,
                  public IFileView,
                  public IMainWindow,
                  public IKeypadHost,
                  public IHandsetHost,
                  public IOptionsHost,
                  public ITrackingHost,
                  public IDragDropHost {
public:
    vleWindow();
    ~vleWindow() override;

    // Creates the window (hidden) and its controls, and makes it the core's seams.
    bool Create(HINSTANCE inst);
    // The start-up of the window in its order. Continue: the window runs;
    // any other action: the process ends (the action has been carried out).
    StartAction Form_Load(const LoadOptions& options = {});
    // Message filter of the message loops: keys for the keypad.
    bool PreTranslate(MSG& m);
    void ShutdownCleanup();

    HWND Handle() const { return wnd_; }
    HWND Control(int id) const { return GetDlgItem(wnd_, id); }
    HMENU MenuHandle() const { return menus_; }
    bool FirstPaintDone() const { return firstPaintDone_; }
    int32_t CurrentState() const { return currentState_; }
    uint32_t PositionColour() const { return posBack_; }
    clsSystray* Tray() { return tray_.get(); }
    vleKeypad& Keypad() { return keypad_; }
    std::string ToolTip(int controlId) const;
    frmBackupFiles* ClipList() { return clipList_.get(); }
    vleTracking& Tracking() { return tracking_; }
    vleDragDrop& DragDrop() { return dragDrop_; }
    vlePictureView* Pictures() { return pictures_.get(); }
    frmUSBPhoneTrap* Handset() { return handset_.get(); }
    bool USBPhoneOn() const { return vle.UsbPhone; }
    // The digit keys (also the handset's), with the keypad's enabling.
    void Form_KeyPress(char key);

    // State display.
    void ShowTransportState() override;
    void ShowReadyState();
    void RefreshDisplay() override;
    void BlinkTimer_Timer();
    // The recording look's blink timer (its ticks also run the microphone watchdog).
    static constexpr UINT_PTR kBlinkTimerId = 104;
    // Ticks of the blink timer served so far.
    int BlinkTicks() const { return blinkTicks_; }
    // The executable file name of the program that owns a window, or "".
    std::string GetExeFromHWND(HWND window);
    // Called by the options panel after it changed the hot-key setting;
    // nothing needs redoing here.
    void OptionsChanged() {}
    void ShowPosition() override;
    void BringWindowToView();
    void ShowRecNum();
    void ShowTip();
    void SetGermanCaptions();
    void SetEnglishCaptions();
    void ArrangeControls();
    // After the picture of the picture area changed: a layout when its
    // shape (wider than high or not) changed.
    void ArrangeForPicture();
    bool PictureWide() const;

    // IStateDisplay
    void UpdateButtons(int code) override;
    void ResetRecordLimitWarnings() override { warnings_.Reset(); }
    void ClearPositionTexts() override;
    std::string RecordNumberText() override;
    void ShowLevel(bool visible, double fraction) override;
    void SetPlayPicture(bool alternate) override;
    void ClearPositionTip() override;
    void RefreshOptionsLevel() override;

    // IFileView
    std::string NameField() override;
    void SetNameField(const std::string& text) override;
    void EnableNameField(bool on) override;
    void SetDateLabel(const std::string& text) override;
    void ShowDateLabel(bool visible) override;
    void SetTransportHint(const std::string& text) override;
    void EnableButton(FileButton b, bool on) override;
    void ClearPicture() override;
    void ShowPicture(const std::string& bmpPath) override;
    void ShowError(const std::string& text) override;

    // IMainWindow
    void SpaceKey() override;
    void PressNewDictationButton() override { cmdNEW_Click(); }
    void PressRecordButton() override { keypad_.PressRecordButton(); }
    void Unload() override;
    void EnablePositionTimer(bool on) override;
    void EnableLevelTimer(bool on) override;
    void RefreshWindowTracking() override { tracking_.BringToFront(); }
    std::string AcceptIncomingFile(const std::string& path) override { return vlpc::AcceptIncomingFile(path); }
    void TellTakeStopped(const std::string& text) override;
    void TellCloseFailed(const std::string& text) override { TellTakeStopped(text); }

    // IKeypadHost
    void ClearPositionCaption() override;
    void HideCover() override;
    void ApplyButtons(const ButtonPlan& plan) override;
    void TrackPointerToKeypad(int index) override;
    void MovePointerToImage(int index) override;
    void ShowDragImage() override;
    void ShowPositionMenu() override;
    void BeginNameEdit(const std::string& proposal) override;
    bool WaitForNameEdit() override;
    void EndNameEdit() override;
    void DeleteCommand() override;
    void UnloadWindow() override { Unload(); }
    void Information(const std::string& text, const std::string& title) override;
    void SendByMail(const std::string& attachment) override;
    std::string ProposedTitleName() override { return tracking_.TitleName(); }
    void Undock() override { tracking_.UndockFromImage(); }
    // The drag is a verb: what arrives while it runs waits for the drop.
    void StartDragOut() override {
        verbs_.RunNow([this] { dragDrop_.StartDragOut(); });
    }
    bool DragInProgress() override { return dragDrop_.DragInProgress(); }

    // ITrackingHost
    HWND MainHandle() override { return wnd_; }
    HMENU MenuBar() override { return menus_; }
    // The picture view owns the camera picture in both capture modes.
    void SetCameraPicture(HBITMAP picture) override;
    HBITMAP CameraPicture() override { return pictures_ ? pictures_->CamPicture() : nullptr; }
    void ShowIdleTip() override { ShowTip(); }

    // IDragDropHost
    void NextDictation() override { cmdNEXT_Click(); }
    void ForgetButtonState() override { keypad_.ForgetButtonState(); }
    void PictureImagePress(int index, int button) override;

    // IHandsetHost
    void KeyPress(char key) override;
    void PressStop() override;
    void HideRecorder() override;
    // The way in of every verb (see vleVerbQueue).
    vleVerbQueue& Verbs() { return verbs_; }
    // The close of the program: the dictation closed whole, then the window.
    void CloseProgram();
    // Shows a pop-up menu at a screen point; its entry comes as a verb.
    void PopUpMenu(HMENU menu, POINT screen);

    void cmdNEW_Click();
    void cmdNEXT_Click();
    void lblRecNum_DblClick();

    // Menus and small handlers.
    void OnMenu(Menu m);
    void PreparePositionMenu();  // the position-bar pop-up's items for the current state
    bool MenuItemPresent(Menu m) const;
    void OptionsCommand() override;       // mnuOptions, keypad 11
    void ToggleOptionsPanel() override;   // image 5
    void HideOptionsPanel() override;     // image 6 while the panel shows
    void ClearNameHighlight();
    void HighlightName();
    bool NameHighlighted() const { return nameHighlight_; }
    frmOptions* Options() { return options_.get(); }
    bool Locked() const { return locked_; }
    // The file-save dialog of "Save as" ("" when cancelled); tests stand in for it.
    std::function<std::string(const std::string& proposed)> AskSaveAsName;
    // Messages of the menus and the options panel; a message box when unset.
    std::function<void(const std::string& text, bool error)> MessageSink;

    // IOptionsHost
    bool TrayPresent() override { return trayPresent_; }
    std::string HostCaption() override;
    HICON MainIcon() override { return icon_; }
    void SetMouseTrackMark(bool on) override;
    void WebcamButtonChanged() override { ArrangeControls(); }
    void DictationFolderChosen() override { ShowRecNum(); }
    void ShowMessage(const std::string& text, bool error) override;
    void RunVerb(std::function<void()> verb) override { verbs_.Run(std::move(verb)); }

private:
    static constexpr UINT kBlinkInterval = 500;
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK ImageProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT ImageMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK NameFieldProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
    void CreateControls();
    void CreateMenus();
    void OnCommand(int id, int code);
    void FetchFromPhone();
    bool OnPositionDisplay(POINT clientPoint) const;
    bool OnPhoto(POINT clientPoint) const;
    void ShowPhotoMenu();
    void DeletePart(bool toEnd);
    void SaveAs();
    void CopyPathToClipboard();
    void ClearDocument();
    void InsertCommand();
    void ApplyPendingButtons();
    void OnChildMouseMove(HWND child);
    void DrawLogo(const DRAWITEMSTRUCT& d);
    void OnClose();
    void OnTray(LPARAM mouseMessage);
    // A message box a verb waits on; 0 when a close cut the verb short (no box).
    int Box(HWND owner, const std::string& text, const std::string& title, UINT type);
    void DrawKey(const DRAWITEMSTRUCT& d);
    void PaintImage(HWND img, HDC dc);
    void EraseBackground(HDC dc);
    HBRUSH BrushFor(HWND control, HDC dc);
    void SetColour(uint32_t& slot, uint32_t colour, HWND control);
    void Place(HWND control, const TwipRect& r);
    void SetLabelFont(HWND label, HFONT& font, double points, bool bold = false);
    void Beep(int count);
    void SetMenuCaption(Menu m, const std::string& text);
    void ApplyCaptions(const CaptionSet& set);
    void AddToolTip(HWND control, const std::string& text);
    void SetToolTip(HWND control, const std::string& text);
    void EnableBlinkTimer(bool on);
    void MicWatchTick();
    void ResizeToTwips(double width, double height);
    double TwipsPerPixelX() const { return tppX_; }

    HWND wnd_ = nullptr;
    HINSTANCE inst_ = nullptr;
    HWND lblPos_{}, lblPos1_{}, lblLen_{}, lblDate_{}, lblRecNum_{}, lblVL_{}, lblCover_{}, txtPOName_{}, shpLevel_{},
        frmVerolan_{}, imgVL_{}, imgCAM_{}, imgPhoto_{}, cmdNEW_{}, cmdNEXT_{}, tooltip_{};
    std::array<HWND, pad::Count> btnAud_{};
    std::array<HWND, img::Count> btnAudio_{};
    HMENU menus_ = nullptr;     // the window's pop-up menus (one bar, never shown as such)
    HMENU mnuSystray_ = nullptr;
    HMENU mnuPopUp2_ = nullptr;
    HMENU mnuPopUpDoc_ = nullptr;  // the picture button's menu
    std::array<HMENU, static_cast<int>(Menu::Count)> menuOwner_{};

    // Display state.
    uint32_t posBack_ = kColourNormal, pos1Back_ = kColourNormal, levelColour_ = kColourNormal,
             lenBack_ = kColourNormal, dateBack_ = kColourNormal, recNumBack_ = kColourNormal,
             nameBack_ = kColourNormal, key0Back_ = kWindowBackColour;
    int32_t currentState_ = 0, lastShownState_ = -1;
    bool tipShown_ = false;
    bool resumeRecordAfterPlay_ = false;
    bool playAlternate_ = false;
    RecordLimitWarnings warnings_;
    double posFontTag_ = 0;   // lblPos font size kept while the tip shows
    double posFontSize_ = 10;
    bool blinkEnabled_ = false;
    uint32_t silentTicks_ = 0;  // seconds in a row of recording look with no position text
    double levelReference_ = 0;  // full width of the level bar (pixels)

    // Window state.
    vleKeypad keypad_;
    std::unique_ptr<clsSystray> tray_;
    std::unique_ptr<frmBackupFiles> clipList_;
    std::unique_ptr<vlePictureView> pictures_;
    std::unique_ptr<frmUSBPhoneTrap> handset_;
    HANDLE mutex_ = nullptr;
    bool xp_ = true;
    bool debug_ = false;
    bool firstPaintDone_ = false;
    bool shuttingDown_ = false;
    bool closing_ = false;  // the window closes: nothing asks the user any more
    int blinkTicks_ = 0;
    bool editWait_ = false;
    bool positionTick_ = false;  // the position timer's tick runs
    bool menuLoop_ = false;  // a menu's loop runs (a pop-up menu, the system menu)
    bool trayPresent_ = false;
    long designWidth_ = 0, designHeight_ = 0;  // twips
    double tppX_ = 15, tppY_ = 15;
    vleTracking tracking_{*this};
    vleDragDrop dragDrop_{*this};
    FunctionNames functionNames_;
    LayoutResult layout_;
    bool layoutWide_ = false;  // the shape the picture area was laid out for
    HICON icon_ = nullptr;      // the window's icon (also the tray's first icon)
    HFONT posFont_{}, pos1Font_{}, nameFont_{}, lenFont_{}, dateFont_{}, recNumFont_{}, keyFont_{};
    HBRUSH brushes_[8]{};
    uint32_t brushColours_[8]{};
    WNDPROC nameFieldDefault_ = nullptr;

    // Menus and the options panel.
    IniSettingsStore settings_;
    // The panel's speed is a kernel command: a slider moved while one waits
    // is carried out after it, like any other verb.
    class PanelAudio : public IOptionsAudio {
    public:
        explicit PanelAudio(vleVerbQueue& verbs) : verbs_(verbs) {}
        void SetPlaybackRate(double rate) override {
            verbs_.Run([this, rate] { IOptionsAudio::SetPlaybackRate(rate); });
        }

    private:
        vleVerbQueue& verbs_;
    };
    PanelAudio optionsAudio_{verbs_};
    std::unique_ptr<frmOptions> options_;
    vleVerbQueue verbs_;
    std::array<std::string, 3> positionItemCaptions_;  // Insert, delete to end, delete from start
    int pendingButtons_ = 0;  // a button-state update that waits for the next layout
    bool updatingButtons_ = false;
    bool locked_ = false;
    bool nameHighlight_ = false;
};

// The one main window of the program (null when none is loaded).
vleWindow* MainWindow();

}  // namespace vlpc
