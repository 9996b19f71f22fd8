// The main window's menus and its small handlers: the pop-up menus on the
// labels and the tray icon, the new and next buttons, the record number,
// the options panel, the name field's highlight.
#include "recorder/vleMenus.h"
#include "recorder/vleWindow.h"

#include "recorder/ApiSupport.h"
#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/modMail.h"
#include "recorder/modMobile.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"
#include "recorder/ClipList.h"
#include "recorder/NotSavedText.h"
#include "recorder/SettingsStore.h"
#include "recorder/modKernel.h"
#include "recorder/modSound.h"
#include "recorder/vleTimers.h"

#include <commdlg.h>

#include <cmath>
#include <cstring>

namespace vlpc {

PositionMenuItems PositionMenuRule(bool pending, double lenMs, double posMs, int32_t recordableSeconds) {
    PositionMenuItems items;
    if (pending || !(lenMs > 0)) return items;
    items.deleteFromStart = posMs > 250;
    items.insert = items.deleteToEnd = posMs < lenMs - 150;
    // No insert when the dictation is as long as what still fits on the disk.
    if (lenMs / 1000.0 >= recordableSeconds) items.insert = false;
    return items;
}

std::string DeletePartRange(bool toEnd, double posMs, double lenMs) {
    auto whole = [](double v) { return std::to_string(std::llround(v)); };
    return toEnd ? whole(posMs) + "#" + whole(lenMs) : "0#" + whole(posMs);
}

namespace {
constexpr Menu kPositionItems[] = {Menu::mnuInsert, Menu::mnudel2end, Menu::mnuDelFStart};
}  // namespace

void vleWindow::CreateMenus() {
    menus_ = CreateMenu();
    auto item = [&](HMENU popup, Menu m) {
        int id = ctl::menuBase + static_cast<int>(m);
        AppendMenuA(popup, MF_STRING, id, DesignedMenuCaption(m));
        menuOwner_[static_cast<int>(m)] = popup;
    };
    mnuSystray_ = CreatePopupMenu();
    for (Menu m : {Menu::mnuOptions, Menu::mnuNetworkDrive, Menu::mnuRemovableDevice, Menu::Count, Menu::mnuDock,
                   Menu::mnuUnDock, Menu::mnuStayOnTop, Menu::mnuMouseTrack, Menu::Count, Menu::mnuWebcam,
                   Menu::mnuScreenshot, Menu::mnuWebcamOptions, Menu::mnuVideo, Menu::Count, Menu::mnuHelp,
                   Menu::mnuReadMe, Menu::mnuFirstSteps, Menu::mnuInfo, Menu::Count, Menu::mnuQuit}) {
        if (m == Menu::Count)
            AppendMenuA(mnuSystray_, MF_SEPARATOR, 0, nullptr);
        else
            item(mnuSystray_, m);
    }
    HMENU send = CreatePopupMenu();
    for (Menu m : {Menu::mnusendDE, Menu::mnusendUK, Menu::mnusendUS, Menu::mnuSendEMail, Menu::mnuStrip})
        item(send, m);
    mnuPopUp2_ = CreatePopupMenu();
    for (Menu m : {Menu::mnuInsert, Menu::mnudel2end, Menu::mnuDelFStart, Menu::Count, Menu::mnuCopy,
                   Menu::mnuSaveAs, Menu::mnuRename, Menu::mnuEncrypt, Menu::mnuDecrypt, Menu::mnuLock, Menu::mnuSend,
                   Menu::Count, Menu::nmuClear, Menu::mnuUnload}) {
        if (m == Menu::Count) {
            AppendMenuA(mnuPopUp2_, MF_SEPARATOR, 0, nullptr);
        } else if (m == Menu::mnuSend) {
            MENUITEMINFOA mi{};
            mi.cbSize = sizeof mi;
            mi.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
            mi.wID = ctl::menuBase + static_cast<int>(m);
            mi.hSubMenu = send;
            std::string caption = DesignedMenuCaption(m);
            mi.dwTypeData = caption.data();
            InsertMenuItemA(mnuPopUp2_, GetMenuItemCount(mnuPopUp2_), TRUE, &mi);
            menuOwner_[static_cast<int>(m)] = mnuPopUp2_;
        } else {
            item(mnuPopUp2_, m);
        }
    }
    AppendMenuA(menus_, MF_POPUP, reinterpret_cast<UINT_PTR>(mnuSystray_), "mnuSystray");
    // The picture button's own menu: its "Delete" removes the picture, never the dictation.
    mnuPopUpDoc_ = CreatePopupMenu();
    item(mnuPopUpDoc_, Menu::mnuClearDoc);
    AppendMenuA(menus_, MF_POPUP, reinterpret_cast<UINT_PTR>(mnuPopUp2_), "mnuPopUp2");
    AppendMenuA(menus_, MF_POPUP, reinterpret_cast<UINT_PTR>(mnuPopUpDoc_), "mnuPopUpDoc");
}

void vleWindow::SetMenuCaption(Menu m, const std::string& text) {
    if (!menuOwner_[static_cast<int>(m)]) return;
    for (size_t i = 0; i < 3; ++i)
        if (kPositionItems[i] == m) positionItemCaptions_[i] = text;
    MENUITEMINFOA mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STRING;
    std::string t = text;
    mi.dwTypeData = t.data();
    SetMenuItemInfoA(menus_, ctl::menuBase + static_cast<int>(m), FALSE, &mi);
}

bool vleWindow::MenuItemPresent(Menu m) const {
    return GetMenuState(menus_, ctl::menuBase + static_cast<int>(m), MF_BYCOMMAND) != static_cast<UINT>(-1);
}

// Windows menus cannot hide an item: a hidden item is taken out (its caption
// kept) and put back at its place when it shows again.
void vleWindow::PreparePositionMenu() {
    for (size_t i = 0; i < 3; ++i) {
        Menu m = kPositionItems[i];
        if (!MenuItemPresent(m)) continue;
        char buf[256] = {};
        GetMenuStringA(mnuPopUp2_, ctl::menuBase + static_cast<int>(m), buf, sizeof buf, MF_BYCOMMAND);
        positionItemCaptions_[i] = buf;
        DeleteMenu(mnuPopUp2_, ctl::menuBase + static_cast<int>(m), MF_BYCOMMAND);
    }
    PositionMenuItems show = PositionMenuRule(pendingButtons_ != 0, GetAudioTimeMs(), GetAudioPosition(),
                                              GetMaxRecordSeconds());
    const bool on[3] = {show.insert, show.deleteToEnd, show.deleteFromStart};
    UINT at = 0;
    for (size_t i = 0; i < 3; ++i) {
        if (!on[i]) continue;
        Menu m = kPositionItems[i];
        std::string caption = positionItemCaptions_[i].empty() ? DesignedMenuCaption(m) : positionItemCaptions_[i];
        InsertMenuA(mnuPopUp2_, at++, MF_BYPOSITION | MF_STRING, ctl::menuBase + static_cast<int>(m), caption.c_str());
    }
}

bool vleWindow::OnPositionDisplay(POINT p) const {
    for (HWND label : {lblPos1_, lblLen_, lblDate_, lblRecNum_, lblPos_}) {
        if (!IsWindowVisible(label)) continue;
        RECT r;
        GetWindowRect(label, &r);
        MapWindowPoints(nullptr, wnd_, reinterpret_cast<POINT*>(&r), 2);
        if (PtInRect(&r, p)) return true;
    }
    return false;
}

bool vleWindow::OnPhoto(POINT p) const {
    if (!IsWindowVisible(imgPhoto_)) return false;
    RECT r;
    GetWindowRect(imgPhoto_, &r);
    MapWindowPoints(nullptr, wnd_, reinterpret_cast<POINT*>(&r), 2);
    return PtInRect(&r, p) != FALSE;
}

void vleWindow::ShowPhotoMenu() {
    POINT p;
    GetCursorPos(&p);
    PopUpMenu(mnuPopUpDoc_, p);
}

void vleWindow::ShowPositionMenu() {
    PreparePositionMenu();
    POINT p;
    GetCursorPos(&p);
    PopUpMenu(mnuPopUp2_, p);
}

void vleWindow::DeleteCommand() {
    bool german = IsGerman();
    int answer = Box(wnd_,
                     german ? "Sind Sie sicher, dass Sie diesen Voxlet löschen wollen?"
                            : "Are you sure you want to delete this sound clip?",
                     german ? "Voxlet löschen" : "Delete Sound Clip", MB_YESNO | MB_ICONQUESTION);
    if (answer != IDYES) return;
    CloseDictation(true);
    cmdNEXT_Click();
}

void vleWindow::cmdNEW_Click() {
    if (vle.NameEditing) {
        vle.NameEditing = false;
        return;
    }
    OpenSoundFile("");
    ShowTip();
    if (!vle.CurrentSoundFile.empty()) ShowFileInfo(vle.CurrentSoundFile);
    SetWindowTextA(lblRecNum_, "");
    ShowLevel(false, 0);  // the level bar back to its start: none
    ShowRecNum();
    RefreshDisplay();
    if (vle.UsbPhone) {
        if (!handset_) handset_ = std::make_unique<frmUSBPhoneTrap>(*this);
        TakeHandsetFromSkype(*handset_);
    }
}

void vleWindow::cmdNEXT_Click() {
    if (vle.NameEditing) {
        vle.NameEditing = false;
        return;
    }
    // The pointer stays where it is while the list works; the position waits.
    const bool tracking = MouseTracking;
    MouseTracking = false;
    SetWindowTextA(lblPos_, "");
    tmrPosCheck.SetEnabled(false);
    IClipList& clips = *Seams().clips;
    if (!clips.InitForm()) {
        EnableWindow(cmdNEXT_, FALSE);
    } else {
        clips.Select(clips.NextIndex(vle.CurrentSoundFile));
        std::string next = clips.GetMRU();
        CloseDictation(false);
        OpenSoundFile(next);
    }
    clips.Unload();
    tmrPosCheck.SetEnabled(true);
    MouseTracking = tracking;
    TrackMouseToControl(cmdNEXT_);
}

void vleWindow::lblRecNum_DblClick() {
    // Only with a list to pick from: the label reads "<bkz>-n/total".
    std::string text = WindowText(lblRecNum_);
    size_t slash = text.rfind('/');
    if (slash == std::string::npos || ParseLong(TrimBlanks(text.substr(slash + 1))) < 1) return;
    // The dictation is set aside while the list is open, and comes back
    // when nothing else was picked.
    std::string aside = vle.CurrentSoundFile;
    CloseDictation(false);
    verbs_.WaitForUser([this] { clipList_->ShowModal(); });
    if (vle.CurrentSoundFile.empty() && !aside.empty()) ReopenSoundFile(aside);
    clipList_->Unload();
    ShowRecNum();
}

void vleWindow::FetchFromPhone() {
    HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    FetchMobileClips();
    SetCursor(old);
    lblRecNum_DblClick();
}

void vleWindow::SendByMail(const std::string& attachment) {
    std::string result;
    if (!verbs_.WaitForUser([&] { SendVoxletByMail(attachment, result); })) return;
    if (result.empty()) return;
    bool sent = result == MailSuccessText();
    Box(wnd_, result, kProgramTitle, MB_OK | (sent ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

void vleWindow::OnMenu(Menu m) {
    const int id = ctl::menuBase + static_cast<int>(m);
    switch (m) {
        case Menu::mnuQuit:
            // The close request's own close: nothing asks while the dictation
            // closes (a watchdog tick due while the kernel stops its devices),
            // and a close request meanwhile keeps back none of its commands.
            verbs_.MarkClosing();
            CloseProgram();
            break;
        case Menu::mnuUnload:
            CloseDictation(false);
            HideCover();
            break;
        case Menu::nmuClear: DeleteCommand(); break;
        case Menu::mnuSendEMail: keypad_.btnAud_Click(pad::Send); break;
        case Menu::mnuStayOnTop: tracking_.mnuStayOnTop_Click(); break;
        case Menu::mnuDock: tracking_.mnuDock_Click(); break;
        case Menu::mnuUnDock: tracking_.mnuUnDock_Click(); break;
        case Menu::mnuMouseTrack: {
            bool on = !(GetMenuState(menus_, id, MF_BYCOMMAND) & MF_CHECKED);
            if (!WriteSettingsWhole(settings_, {{ini::MTRACK.name, on ? "1" : "0"}})) {
                ShowMessage(IsGerman() ? "Die Einstellung konnte nicht gespeichert werden; die bisherige bleibt."
                                       : "The setting could not be saved; the previous one stays.",
                            true);
                break;
            }
            MouseTracking = on;
            SetMouseTrackMark(on);
            if (options_) options_->ShowMouseMark(on);
            break;
        }
        case Menu::mnuOptions: OptionsCommand(); break;
        case Menu::mnuNetworkDrive:
            OptionsCommand();
            if (options_) options_->OnMenu(OptEntry::mnuNetwork);
            break;
        case Menu::mnuInsert: InsertCommand(); break;
        case Menu::mnudel2end: DeletePart(true); break;
        case Menu::mnuDelFStart: DeletePart(false); break;
        case Menu::mnuLock:
            SendAudioCommand("pause");
            locked_ = true;
            HideCover();
            break;
        case Menu::mnuSaveAs: SaveAs(); break;
        case Menu::mnuCopy: CopyPathToClipboard(); break;
        case Menu::mnuClearDoc: ClearDocument(); break;
        case Menu::mnuEncrypt:
        case Menu::mnuDecrypt:
            Box(wnd_, IsGerman() ? "Diese Funktion ist in Kürze verfügbar." : "This function will be available shortly.",
                "Verolan Windows PC Recorder", MB_ICONINFORMATION | MB_OK);
            break;
        case Menu::mnuHelp:
        case Menu::mnuReadMe: ShowHelp(); break;
        case Menu::mnuFirstSteps: ShowFirstSteps(); break;
        case Menu::mnuWebcam: pictures_->mnuWebcam_Click(); break;
        case Menu::mnuScreenshot: pictures_->mnuScreenshot_Click(); break;
        case Menu::mnuWebcamOptions: pictures_->mnuWebcamOptions_Click(); break;
        case Menu::mnuRemovableDevice: FetchFromPhone(); break;
        default: break;  // the entries of the options, docking and transfer components
    }
}

void vleWindow::InsertCommand() {
    if (currentState_ != rsRecording) {
        if (TakeRefused(SendAudioCommand("recins"))) return;
        ShowReadyState();
        vle.InsertArmed = true;
    } else {
        SendAudioCommand("pause");
        RefreshDisplay();
    }
}

void vleWindow::DeletePart(bool toEnd) {
    const bool timerWasOn = tmrPosCheck.Enabled();
    tmrPosCheck.SetEnabled(false);
    std::string range = DeletePartRange(toEnd, GetAudioPosition(), GetAudioTimeMs());
    // A deletion the kernel refuses leaves the file as it is; the display is refreshed all the same.
    ForceAudioText(vle.IpcWindowHandle, 18, range, &vle.SoundInfo);
    SendAudioCommand("bof");
    ShowPosition();
    tmrPosCheck.SetEnabled(timerWasOn);
}

void vleWindow::SaveAs() {
    std::string chosen;
    if (AskSaveAsName) {
        verbs_.WaitForUser([&] { chosen = AskSaveAsName(vle.CurrentSoundFile); });
    } else {
        char file[MAX_PATH * 2] = {};
        lstrcpynA(file, vle.CurrentSoundFile.c_str(), sizeof file);
        const bool german = IsGerman();
        // Filter pairs end with a NUL each, the list with two.
        std::string filter = german ? std::string("Audiodateien (*.wav)") : std::string("audio files (*.wav)");
        filter += '\0';
        filter += "*.wav";
        filter += '\0';
        filter += '\0';
        OPENFILENAMEA ofn{};
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = wnd_;
        ofn.lpstrFilter = filter.c_str();
        ofn.lpstrFile = file;
        ofn.nMaxFile = sizeof file;
        ofn.lpstrDefExt = "wav";
        ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
        verbs_.WaitForUser([&] {
            if (GetSaveFileNameA(&ofn)) chosen = file;
        });
    }
    const std::string from = vle.CurrentSoundFile;
    if (chosen.empty() || from.empty() || EqualsNoCase(chosen, from)) return;
    // The kernel opens sound files by the .wav name only: any other name
    // would leave a current dictation it never opened. The recorder stays
    // on the dictation it had.
    if (!EndsWithNoCase(chosen, ".wav")) {
        ShowMessage(IsGerman() ? "Ein Diktat wird nur als .wav-Datei gespeichert. \"" + chosen + "\" wurde nicht angelegt."
                               : "A dictation is saved as a .wav file only. \"" + chosen + "\" was not made.",
                    true);
        return;
    }
    SendAudioCommand("close");
    // The copy replaces a file only when the user agreed in the dialog. A
    // failed copy leaves the recorder on the dictation it had.
    // The copy is written beside the chosen file and replaces it only when
    // whole: a full disk leaves what the chosen file held.
    const bool chosenExisted = FileExists(chosen);
    const vl::TWholeResult copy = vl::CopyFileWhole(from, chosen, vl::TExisting::Replace);
    bool copied = copy.Ok();
    vle.CurrentSoundFile = copied ? chosen : from;
    keypad_.ForgetButtonState();
    OpenSoundFile(vle.CurrentSoundFile);
    SendAudioCommand("eof");
    if (!copied)
        ShowMessage(SaveAsNotSavedText(chosen, copy, chosenExisted, IsGerman()), true);
}

void vleWindow::CopyPathToClipboard() {
    if (!OpenClipboard(wnd_)) return;
    EmptyClipboard();
    const std::string& path = vle.CurrentSoundFile;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, path.size() + 1);
    if (mem) {
        char* p = static_cast<char*>(GlobalLock(mem));
        std::memcpy(p, path.c_str(), path.size() + 1);
        GlobalUnlock(mem);
        if (!SetClipboardData(CF_TEXT, mem)) GlobalFree(mem);
    }
    CloseClipboard();
}

void vleWindow::ClearDocument() {
    if (vle.CurrentSoundFile.empty()) return;
    std::string bmp = SideFilePath(vle.CurrentSoundFile, ".bmp");
    if (FileExists(bmp)) {
        ClearPicture();
        DeleteFileA(bmp.c_str());
    }
    std::string avi = SideFilePath(vle.CurrentSoundFile, ".avi");
    if (FileExists(avi)) DeleteFileA(avi.c_str());
}

void vleWindow::OptionsCommand() {
    if (!options_) return;
    vle.OptionsOpen = true;
    options_->Show();
    options_->EnableDeviceCheck(true);
}

void vleWindow::ToggleOptionsPanel() {
    if (!options_) return;
    if (vle.OptionsOpen) {
        HideOptionsPanel();
        // The window docks again: to the window the host filter took last,
        // or else to the one found at start while it is still a window.
        if (DockHostWindow ? DockHostWindow != wnd_ : StartHostWindow && IsWindow(StartHostWindow))
            tracking_.MarkDocked();
    } else {
        vle.OptionsOpen = true;
        options_->Show();
        options_->EnableDeviceCheck(true);
    }
}

void vleWindow::HideOptionsPanel() {
    if (options_) {
        options_->Hide();
        options_->EnableDeviceCheck(false);
    }
    vle.OptionsOpen = false;
}

void vleWindow::RefreshOptionsLevel() {
    if (vle.OptionsOpen && options_) options_->ShowPlaybackRate(vle.PlaybackRate);
}

void vleWindow::SetMouseTrackMark(bool on) {
    CheckMenuItem(menus_, ctl::menuBase + static_cast<int>(Menu::mnuMouseTrack), on ? MF_CHECKED : MF_UNCHECKED);
}

void vleWindow::ShowMessage(const std::string& text, bool error) {
    if (MessageSink) {
        MessageSink(text, error);
        return;
    }
    HWND owner = options_ && options_->Visible() ? options_->Handle() : wnd_;
    Box(owner, text, "Verolan Windows PC Recorder", MB_OK | (error ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
}

void vleWindow::ClearNameHighlight() {
    if (!nameHighlight_) return;
    nameHighlight_ = false;
    InvalidateRect(txtPOName_, nullptr, TRUE);
}

void vleWindow::HighlightName() {
    if (nameHighlight_) return;
    nameHighlight_ = true;
    InvalidateRect(txtPOName_, nullptr, TRUE);
}

// Mouse moves over the children: over the drag image the name field lights
// up (it names what will be dragged); over the other images, the new and
// next buttons, the display and the name field the light goes out.
void vleWindow::OnChildMouseMove(HWND child) {
    if (child == btnAudio_[img::Drag]) {
        if (!vle.NameEditing) HighlightName();
        return;
    }
    for (HWND img : btnAudio_)
        if (img == child) {
            if (!vle.NameEditing) ClearNameHighlight();
            return;
        }
    for (HWND key : btnAud_)
        if (key == child) {
            ClearNameHighlight();
            return;
        }
    if (child == cmdNEW_ || child == cmdNEXT_ || child == lblPos_ || child == txtPOName_) ClearNameHighlight();
}

void vleWindow::OnTray(LPARAM mouseMessage) {
    if (vle.NameEditing) return;
    if (mouseMessage == WM_LBUTTONDOWN) {
        BringWindowToView();
        tracking_.BringToFront();  // in front, with the idle tip
    } else if (mouseMessage == WM_RBUTTONUP) {
        POINT p;
        GetCursorPos(&p);
        SetForegroundWindow(wnd_);
        PopUpMenu(mnuSystray_, p);
    }
}

// The caption of the host window remembered at start-up: the options panel
// chooses the recording format by it.
std::string vleWindow::HostCaption() {
    return StartHostWindow && IsWindow(StartHostWindow) ? WindowText(StartHostWindow) : "";
}

}  // namespace vlpc
