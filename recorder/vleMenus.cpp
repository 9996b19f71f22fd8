// The main window's menus and its small handlers: the pop-up menus on the
// labels and the tray icon, the new and next buttons, the record number.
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

namespace vlpc {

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
                   Menu::Count, Menu::nmuClear, Menu::mnuClearDoc, Menu::mnuUnload}) {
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
    AppendMenuA(menus_, MF_POPUP, reinterpret_cast<UINT_PTR>(mnuPopUp2_), "mnuPopUp2");
}

void vleWindow::SetMenuCaption(Menu m, const std::string& text) {
    if (!menuOwner_[static_cast<int>(m)]) return;
    MENUITEMINFOA mi{};
    mi.cbSize = sizeof mi;
    mi.fMask = MIIM_STRING;
    std::string t = text;
    mi.dwTypeData = t.data();
    SetMenuItemInfoA(menus_, ctl::menuBase + static_cast<int>(m), FALSE, &mi);
}

void vleWindow::ShowPositionMenu() {
    POINT p;
    GetCursorPos(&p);
    TrackPopupMenu(mnuPopUp2_, TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, wnd_, nullptr);
}

void vleWindow::DeleteCommand() {
    bool german = IsGerman();
    int answer = MessageBoxA(wnd_,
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
    ShowRecNum();
    RefreshDisplay();
    if (usbPhone_) {
        if (!handset_) handset_ = std::make_unique<frmUSBPhoneTrap>(*this);
        TakeHandsetFromSkype(*handset_);
    }
}

void vleWindow::cmdNEXT_Click() {
    if (vle.NameEditing) {
        vle.NameEditing = false;
        return;
    }
    // The next dictation comes from the clip list; without one the button switches off.
    IClipList& clips = *Seams().clips;
    if (!clips.InitForm()) {
        EnableWindow(cmdNEXT_, FALSE);
    } else {
        clips.Select(NextClipIndex(clips.Entries(), vle.CurrentSoundFile));
        std::string next = clips.GetMRU();
        CloseDictation(false);
        OpenSoundFile(next);
    }
    clips.Unload();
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
    clipList_->ShowModal();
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
    SendVoxletByMail(attachment, result);
    if (result.empty()) return;
    bool sent = result == MailSuccessText();
    MessageBoxA(wnd_, result.c_str(), kProgramTitle, MB_OK | (sent ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
}

void vleWindow::OnMenu(Menu m) {
    const int id = ctl::menuBase + static_cast<int>(m);
    switch (m) {
        case Menu::mnuQuit:
            CloseDictation(false);
            ShutdownCleanup();
            Unload();
            break;
        case Menu::mnuUnload:
            CloseDictation(false);
            HideCover();
            break;
        case Menu::nmuClear: DeleteCommand(); break;
        case Menu::mnuSendEMail: keypad_.btnAud_Click(pad::Send); break;
        case Menu::mnuStayOnTop: {
            bool on = !(GetMenuState(menus_, id, MF_BYCOMMAND) & MF_CHECKED);
            CheckMenuItem(menus_, id, on ? MF_CHECKED : MF_UNCHECKED);
            WriteKey(ini::SOT, on ? "1" : "0");
            break;
        }
        case Menu::mnuMouseTrack: {
            MouseTracking = !MouseTracking;
            CheckMenuItem(menus_, id, MouseTracking ? MF_CHECKED : MF_UNCHECKED);
            WriteKey(ini::MTRACK, MouseTracking ? "1" : "0");
            break;
        }
        case Menu::mnuEncrypt:
        case Menu::mnuDecrypt:
            MessageBoxA(wnd_,
                        IsGerman() ? "Diese Funktion ist in Kürze verfügbar." : "This function will be available shortly.",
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

void vleWindow::OnTray(LPARAM mouseMessage) {
    if (vle.NameEditing) return;
    if (mouseMessage == WM_LBUTTONDOWN) {
        BringWindowToView();
        SetForegroundWindow(wnd_);
    } else if (mouseMessage == WM_RBUTTONUP) {
        POINT p;
        GetCursorPos(&p);
        SetForegroundWindow(wnd_);
        TrackPopupMenu(mnuSystray_, TPM_LEFTALIGN | TPM_RIGHTBUTTON, p.x, p.y, 0, wnd_, nullptr);
    }
}

}  // namespace vlpc
