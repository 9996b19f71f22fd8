// The main window's display: the state colours and the blinking record key,
// the position, length and record number, the idle tip, the level bar, the
// microphone watch, and the file view (name field, date, buttons, picture).
#include "recorder/vleWindow.h"

#include "recorder/ApiSupport.h"
#include "recorder/modIni.h"
#include "recorder/modKernel.h"
#include "recorder/modMicWatch.h"
#include "recorder/modProcess.h"
#include "recorder/modSound.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"
#include "recorder/vleTimers.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"

#include <algorithm>
#include <cmath>

namespace vlpc {

// ---------------------------------------------------------------- state display

void vleWindow::EnableBlinkTimer(bool on) {
    blinkEnabled_ = on;
    if (!wnd_) return;
    if (on)
        SetTimer(wnd_, kBlinkTimerId, kBlinkInterval, nullptr);
    else
        KillTimer(wnd_, kBlinkTimerId);
}

void vleWindow::ShowTransportState() {
    SetColour(posBack_, kColourRecording, lblPos_);
    SetColour(pos1Back_, posBack_, lblPos1_);
    SetColour(levelColour_, posBack_, shpLevel_);
    SetColour(key0Back_, posBack_, btnAud_[pad::Record]);
    ShowWindow(btnAudio_[img::Drag], SW_SHOW);
    EnableBlinkTimer(true);
    SetWindowPos(btnAudio_[img::Record], HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    for (HWND img : btnAudio_) InvalidateRect(img, nullptr, TRUE);
}

void vleWindow::ShowReadyState() {
    SetColour(posBack_, kColourReady, lblPos_);
    SetColour(pos1Back_, posBack_, lblPos1_);
    SetColour(levelColour_, posBack_, shpLevel_);
    ShowWindow(btnAudio_[img::Drag], SW_SHOW);
    for (HWND img : btnAudio_) InvalidateRect(img, nullptr, TRUE);
}

void vleWindow::RefreshDisplay() {
    SetColour(key0Back_, kWindowBackColour, btnAud_[pad::Record]);
    SetColour(posBack_, kColourNormal, lblPos_);
    SetColour(pos1Back_, posBack_, lblPos1_);
    SetColour(levelColour_, posBack_, shpLevel_);
    SetColour(lenBack_, posBack_, lblLen_);
    SetColour(dateBack_, posBack_, lblDate_);
    SetColour(recNumBack_, posBack_, lblRecNum_);
    SetColour(nameBack_, posBack_, txtPOName_);
    EnableBlinkTimer(false);
    if (tray_) tray_->BlinkStop();
    for (HWND img : btnAudio_) InvalidateRect(img, nullptr, TRUE);
}

void vleWindow::BlinkTimer_Timer() {
    ++blinkTicks_;
    if (tray_) tray_->BlinkIcon();
    if (key0Back_ == pos1Back_) {
        SetColour(key0Back_, kWindowBackColour, btnAud_[pad::Record]);
    } else {
        SetColour(key0Back_, pos1Back_, btnAud_[pad::Record]);
        MicWatchTick();  // once a second while the recording look is on
    }
}

void vleWindow::MicWatchTick() {
    if (closing_) return;
    // A tick taken while a verb runs (from its box's or menu's loop) or a
    // kernel command waits is not counted: the pause would reach a busy
    // kernel, or run inside the verb.
    if (verbs_.Busy() || verbs_.Waiting()) return;
    MicWatchStep step = MicWatchRule(silentTicks_, WindowText(lblPos1_));
    silentTicks_ = step.silentTicks;
    if (!step.pauseTake) return;
    // The pause and its box are a verb: what arrives while the box is up
    // (a key, the handset, a quit) waits for it.
    verbs_.Run([this] {
        SendAudioCommand("pause");
        RefreshDisplay();  // ends the recording look and the blinking before the box
        MessageBoxA(wnd_, MicProblemText(IsGerman()).c_str(), WindowText(wnd_).c_str(), MB_ICONEXCLAMATION | MB_OK);
    });
}

void vleWindow::TellTakeStopped(const std::string& text) {
    // The box is a verb: what arrives while it is up waits for it. A quit
    // asks nothing: the dictation is closed whole all the same.
    verbs_.Run([this, text] {
        if (!closing_) MessageBoxA(wnd_, text.c_str(), WindowText(wnd_).c_str(), MB_ICONEXCLAMATION | MB_OK);
    });
}

std::string vleWindow::GetExeFromHWND(HWND window) { return ExeNameOfWindow(window); }

void vleWindow::Beep(int count) {
    for (int i = 0; i < count; ++i) {
        if (i > 0) ShortPause();
        MessageBeep(MB_OK);
    }
}

void vleWindow::ShowPosition() {
    const int32_t len = static_cast<int32_t>(std::lround(GetAudioTimeMs()));
    const int32_t pos = static_cast<int32_t>(std::lround(GetAudioPosition()));
    if (len == 0) return;
    if (IsWindowVisible(lblCover_)) return;
    // From the position timer while a verb runs (its box's, menu's, name
    // edit's or drag's loop) or a kernel command waits, the position is only
    // shown: the pause at the end and at the record limit would run inside
    // that verb. A later tick carries them out.
    const bool mayAct = !positionTick_ || !verbs_.Busy();
    EndOfFile end = mayAct ? EndOfFileRule(GetAudioState(), len, pos) : EndOfFile::None;
    if (end != EndOfFile::None) {
        vle.OneShotPending = 0;
        if (end == EndOfFile::Playing) SendAudioCommand("pause");
        if (!resumeRecordAfterPlay_) {
            UpdateButtons(3);
        } else {
            resumeRecordAfterPlay_ = false;
            SetPlayPicture(false);
            SetAudioPosition(len);
            PressRecordButton();
        }
    }
    if (len > 0) {
        EnableWindow(btnAudio_[img::Drag], TRUE);  // a take with sound can be dragged out
        SetWindowTextA(lblPos1_, PositionCaption(pos).c_str());
        SetWindowTextA(lblLen_, LengthCaption(len, IsGerman()).c_str());
        if (GetAudioState() == rsRecording) {
            int32_t max = GetMaxRecordSeconds();
            RecordLimitStep step = RecordLimitRule(len, max);
            if (step.limitNear) {
                SetColour(posBack_, kColourLimitNear, lblPos_);
                SetColour(pos1Back_, posBack_, lblPos1_);
            }
            if (step.bringToView) BringWindowToView();
            Beep(warnings_.Warn(step.warning));
            if (mayAct && RecordLimitReached(vle.TakeIsInsert, pos, len, GetMaxRecordSeconds())) {
                vle.RecordKeyActive = false;
                keypad_.ToggleRecordPause();
            }
        }
    } else {
        SetWindowTextA(lblPos1_, "");
        SetWindowTextA(lblLen_, "");
        SetWindowTextA(lblRecNum_, "");
    }
    ShowWindow(lblLen_, SW_SHOW);
    ShowWindow(lblRecNum_, SW_SHOW);
    currentState_ = GetAudioState();
    if (currentState_ != lastShownState_) {
        RefreshDisplay();
        if (currentState_ == rsRecording) ShowTransportState();
    }
    lastShownState_ = currentState_;
}

void vleWindow::BringWindowToView() {
    if (!IsWindowVisible(wnd_)) ShowWindow(wnd_, SW_SHOW);
    if (IsIconic(wnd_)) ShowWindow(wnd_, SW_RESTORE);
}

void vleWindow::ShowRecNum() {
    RecordNumberInput in;
    in.bkz = ReadKey(ini::BKZ);
    IClipList& clips = *Seams().clips;
    in.listLoaded = clips.InitForm();
    if (in.listLoaded) in.entries = clips.Entries();
    in.currentFile = vle.CurrentSoundFile;
    in.lengthText = WindowText(lblLen_);
    in.positionText = WindowText(lblPos1_);
    RecordNumberResult r = RecordNumberRule(in);
    SetWindowTextA(lblRecNum_, r.text.c_str());
    if (r.enableNew) EnableWindow(cmdNEW_, TRUE);
    clips.Unload();
}

void vleWindow::ShowTip() {
    if (!vle.CurrentSoundFile.empty() || tipShown_) return;
    tipShown_ = true;
    posFontTag_ = posFontSize_;
    SetLabelFont(lblPos_, posFont_, 10);
    SetWindowTextA(lblPos_, IdleTipText(vle.UsbPhone, IsGerman()).c_str());
    OneShot.Tag = "clear";
    OneShot.SetInterval(8000);
    OneShot.SetEnabled(true);
}

void vleWindow::ClearPositionTip() {
    SetWindowTextA(lblPos_, "");
    if (posFontTag_ > 0) {
        SetLabelFont(lblPos_, posFont_, posFontTag_, true);
        posFontTag_ = 0;
    }
}

void vleWindow::ClearPositionTexts() {
    SetWindowTextA(lblPos1_, "");
    SetWindowTextA(lblLen_, "");
    SetWindowTextA(lblRecNum_, "");
}

std::string vleWindow::RecordNumberText() { return WindowText(lblRecNum_); }

void vleWindow::ShowLevel(bool visible, double fraction) {
    if (!visible) {
        ShowWindow(shpLevel_, SW_HIDE);
        return;
    }
    RECT r;
    GetWindowRect(lblPos1_, &r);
    MapWindowPoints(nullptr, wnd_, reinterpret_cast<POINT*>(&r), 2);
    int width = std::max(1, static_cast<int>(levelReference_ * std::clamp(fraction, 0.0, 1.0)));
    MoveWindow(shpLevel_, r.left, r.top - 6, width, 4, TRUE);
    SetWindowPos(shpLevel_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void vleWindow::SetPlayPicture(bool alternate) {
    playAlternate_ = alternate;
    InvalidateRect(btnAudio_[img::Play], nullptr, TRUE);
    SetToolTip(btnAudio_[img::Play], alternate ? functionNames_.quickBack : functionNames_.play);
}

// ---------------------------------------------------------------- file view

std::string vleWindow::NameField() { return WindowText(txtPOName_); }

void vleWindow::SetNameField(const std::string& text) {
    SetWindowTextA(txtPOName_, text.c_str());
    ShowWindow(txtPOName_, LowerCase(TrimBlanks(text)) == "name" ? SW_HIDE : SW_SHOW);
}

// "Space: Record / Stop" while a take runs: on the record key.
void vleWindow::SetTransportHint(const std::string& text) { SetToolTip(btnAud_[pad::Record], text); }

void vleWindow::EnableNameField(bool on) { EnableWindow(txtPOName_, on); }

void vleWindow::SetDateLabel(const std::string& text) { SetWindowTextA(lblDate_, text.c_str()); }

void vleWindow::ShowDateLabel(bool visible) { ShowWindow(lblDate_, visible ? SW_SHOW : SW_HIDE); }

void vleWindow::EnableButton(FileButton b, bool on) {
    switch (b) {
        case FileButton::EndButton: EnableWindow(btnAudio_[img::Drag], on); break;
        case FileButton::Index10Button: EnableWindow(btnAud_[pad::ToEnd], on); break;
        case FileButton::PictureButton: EnableWindow(btnAudio_[img::Video], on); break;
        case FileButton::NewDictation: EnableWindow(cmdNEW_, on); break;
    }
}

void vleWindow::ClearPicture() {
    HBITMAP old = reinterpret_cast<HBITMAP>(SendMessageA(imgPhoto_, STM_SETIMAGE, IMAGE_BITMAP, 0));
    if (old) DeleteObject(old);
    ShowWindow(imgPhoto_, SW_HIDE);
}

void vleWindow::ShowPicture(const std::string& bmpPath) {
    HBITMAP bmp = static_cast<HBITMAP>(
        LoadImageA(nullptr, bmpPath.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    if (!bmp) return;
    HBITMAP old = reinterpret_cast<HBITMAP>(
        SendMessageA(imgPhoto_, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bmp)));
    if (old) DeleteObject(old);
    Place(imgPhoto_, layout_.imgCAM);
    ShowWindow(imgPhoto_, SW_SHOW);
    ArrangeForPicture();
}

void vleWindow::SetCameraPicture(HBITMAP picture) {
    if (pictures_)
        pictures_->ShowCamPicture(picture);
    else if (picture)
        DeleteObject(picture);
}

void vleWindow::ShowError(const std::string& text) { Box(wnd_, text, kProgramTitle, MB_ICONEXCLAMATION | MB_OK); }

void vleWindow::Information(const std::string& text, const std::string& title) {
    Box(wnd_, text, title, MB_ICONINFORMATION | MB_OK);
}

}  // namespace vlpc
