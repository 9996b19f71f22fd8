/*
 * Lists the dictation clips of the dictation folder in a small window, from which the user loads
 * one into the recorder, deletes one or all, and edits the BKZ value kept in the settings. The
 * form has two modes: with no window, the selection and list come from DictationClips().Kept() and
 * selected_; once Load has made the window, they come from files_, which InitForm rereads, and
 * from the list box. Show makes and fills the window only when none exists, and ShowModal runs its
 * own message loop until closed_ is set. WndProc binds the object to its window at WM_NCCREATE and
 * clears every handle at WM_NCDESTROY.
 */
#include "recorder/frmBackupFiles.h"

#include "recorder/ApiSupport.h"
#include "recorder/modIni.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"
#include "recorder/vleVerbQueue.h"
#include "recorder/vleValues.h"

namespace vlpc {

namespace {

constexpr const char* kClass = "frmBackupFiles";

// Returns "" when the index has no item (LB_ERR); the buffer gets one extra byte for the
// terminator and is then cut back to the reported length.
std::string ListLine(HWND list, int index) {
    LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == LB_ERR) return "";
    std::string s(static_cast<size_t>(n) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
}

}  // namespace

frmBackupFiles::frmBackupFiles(HINSTANCE inst, HWND owner) : inst_(inst), owner_(owner) {
    // Every message box and the load go through these two members; Ask uses wnd_ as it is at call
    // time, so the box has no owner while the window does not exist.
    Ask = [this](const std::string& text, const std::string& title, UINT type) {
        return MessageBoxA(wnd_, text.c_str(), title.c_str(), type);
    };
    LoadDictation = [](const std::string& path) { LoadSoundFileFromList(path); };
}

frmBackupFiles::~frmBackupFiles() { Unload(); }

// Returns true at once if the window exists. wnd_ is already set when CreateWindowExA returns,
// because WndProc stores it during WM_NCCREATE, so the controls below can be made as its children.
bool frmBackupFiles::Load() {
    if (wnd_) return true;
    if (!RegisterWindowClassOnce(inst_, kClass, WndProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))) return false;
    // A 460 by 250 client area, grown by AdjustWindowRect to the outer size for this style.
    RECT r{0, 0, 460, 250};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    AdjustWindowRect(&r, style, FALSE);
    if (!CreateWindowExA(WS_EX_DLGMODALFRAME, kClass, "", style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                         r.bottom - r.top, owner_, nullptr, inst_, this))
        return false;
    font_ = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Each control gets its id as the child menu handle, so WM_COMMAND reports it in
    // LOWORD(wParam), and each uses the stock GUI font.
    auto make = [&](const char* cls, DWORD st, int id, int x, int y, int w, int h, DWORD ex = 0) {
        HWND c = CreateWindowExA(ex, cls, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | st, x, y, w, h, wnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst_, nullptr);
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        return c;
    };
    lstBackup_ = make("LISTBOX", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_HSCROLL, clipctl::lstBackup, 8, 8,
                      330, 234, WS_EX_CLIENTEDGE);
    cmdLoad_ = make("BUTTON", BS_DEFPUSHBUTTON | BS_NOTIFY, clipctl::cmdLoad, 348, 8, 104, 26);
    cmdDelete_ = make("BUTTON", BS_PUSHBUTTON | BS_NOTIFY, clipctl::cmdDelete, 348, 40, 104, 26);
    cmdDeleteAll_ = make("BUTTON", BS_PUSHBUTTON | BS_NOTIFY, clipctl::cmdDeleteAll, 348, 72, 104, 26);
    txtKuerzel_ = make("EDIT", ES_AUTOHSCROLL, clipctl::txtKuerzel, 348, 150, 104, 22, WS_EX_CLIENTEDGE);
    cmdClose_ = make("BUTTON", BS_PUSHBUTTON | BS_NOTIFY, clipctl::cmdClose, 348, 216, 104, 26);
    Form_Load();
    return true;
}

void frmBackupFiles::Form_Load() {
    SetWindowTextA(wnd_, IsGerman() ? "Voxlets" : "Sound Clips");
    SetWindowTextA(cmdLoad_, "Load");
    SetWindowTextA(cmdDelete_, "Delete");
    SetWindowTextA(cmdDeleteAll_, "Delete all");
    SetWindowTextA(cmdClose_, "Cancel");
    // Setting the text raises EN_CHANGE; loading_ makes txtKuerzel_Change ignore it, so the key is
    // not written back while it is being read.
    loading_ = true;
    SetWindowTextA(txtKuerzel_, ReadKey(ini::BKZ).c_str());
    loading_ = false;
}

// Returns whether any clip is listed. Unshown, the last clip is selected: with 3 clips selected_
// is 2, and with none it is -1 and the result is false.
bool frmBackupFiles::InitForm() {
    ReadKey(ini::MaxBackupFiles);  // kept in the settings; the list shows every clip
    folder_ = DictationFolder();
    if (!wnd_) {
        // Unshown: the kept list answers; the window is made only to be shown.
        files_.clear();
        const size_t n = DictationClips().Files(folder_).size();
        selected_ = static_cast<int>(n) - 1;
        return n > 0;
    }
    // What the user sees is read afresh.
    files_ = DictationClips().Reload(folder_);
    FillList();
    return !files_.empty();
}

void frmBackupFiles::FillList() {
    // The caption set by Form_Load is replaced here by one that names the folder.
    SetWindowTextA(wnd_, ("Voxlets [" + folder_ + "]").c_str());
    std::vector<std::string> lines = DictationClips().Entries();
    // Redraw is off while the list is refilled; LB_INITSTORAGE reserves room for about 48 bytes
    // per line, and the last line is selected.
    SendMessageA(lstBackup_, WM_SETREDRAW, FALSE, 0);
    SendMessageA(lstBackup_, LB_RESETCONTENT, 0, 0);
    SendMessageA(lstBackup_, LB_INITSTORAGE, lines.size(), lines.size() * 48);
    for (const std::string& line : lines)
        SendMessageA(lstBackup_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    if (!lines.empty()) SendMessageA(lstBackup_, LB_SETCURSEL, lines.size() - 1, 0);
    SendMessageA(lstBackup_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(lstBackup_, nullptr, TRUE);
}

bool frmBackupFiles::HasClips() { return !DictationClips().Files(DictationFolder()).empty(); }

int frmBackupFiles::NextIndex(const std::string& openDictation) { return NextClipIndex(Listed(), openDictation); }

const std::vector<ClipFile>& frmBackupFiles::Listed() const {
    return wnd_ ? files_ : DictationClips().Kept();
}

// With a list box, its selection counts; without one, selected_ does. Anything outside the listed
// range becomes -1, e.g. LB_ERR, or 5 when 3 clips are listed.
int frmBackupFiles::SelectedIndex() const {
    const size_t n = Listed().size();
    LRESULT i = lstBackup_ ? SendMessageA(lstBackup_, LB_GETCURSEL, 0, 0) : selected_;
    return i < 0 || static_cast<size_t>(i) >= n ? -1 : static_cast<int>(i);
}

// The index is not checked here; SelectedIndex turns one that is out of range into -1.
void frmBackupFiles::Select(int index) {
    selected_ = index;
    if (lstBackup_) SendMessageA(lstBackup_, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

std::string frmBackupFiles::GetMRU() { return SelectedPath(); }

// Joins the folder and the clip name with a backslash, or returns "" when nothing valid is
// selected.
std::string frmBackupFiles::SelectedPath() const {
    int i = SelectedIndex();
    return i < 0 ? "" : folder_ + "\\" + Listed()[static_cast<size_t>(i)].name;
}

std::vector<std::string> frmBackupFiles::Entries() {
    std::vector<std::string> lines;
    // Without a list box the result is empty until InitForm has set folder_; with one, the lines
    // are read back as the user sees them.
    if (!lstBackup_) return folder_.empty() ? lines : DictationClips().Entries();
    LRESULT n = SendMessageA(lstBackup_, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) lines.push_back(ListLine(lstBackup_, static_cast<int>(i)));
    return lines;
}

// The owner is re-enabled before the window goes. DestroyWindow's WM_NCDESTROY also clears the
// handles; they are cleared here as well for when no window existed.
void frmBackupFiles::Unload() {
    ReleaseOwner();
    if (wnd_) DestroyWindow(wnd_);
    wnd_ = nullptr;
    lstBackup_ = cmdLoad_ = cmdDelete_ = cmdDeleteAll_ = cmdClose_ = txtKuerzel_ = nullptr;
    files_.clear();
    selected_ = -1;
}

// An existing window is only shown again; its list is not refilled here.
void frmBackupFiles::Show() {
    if (!wnd_) {
        if (!Load()) return;
        InitForm();
    }
    closed_ = false;
    ShowWindow(wnd_, SW_SHOW);
    SetForegroundWindow(wnd_);
    SetFocus(lstBackup_);
}

void frmBackupFiles::ShowModal() {
    Show();
    if (!wnd_) return;
    // The owner is disabled only if it was enabled, and ownerDisabled_ records that, so
    // ReleaseOwner re-enables only what this form disabled.
    if (owner_ && IsWindowEnabled(owner_)) {
        EnableWindow(owner_, FALSE);
        ownerDisabled_ = true;
    }
    MSG m;
    // The loop ends when a close sets closed_ or the window is destroyed.
    while (!closed_ && wnd_) {
        BOOL got = GetMessageA(&m, nullptr, 0, 0);
        if (got <= 0) {
            // A WM_QUIT taken here is posted again so that the outer loop ends too; -1 from
            // GetMessageA also ends the loop.
            if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
            break;
        }
        // IsDialogMessageA gives Tab moves between the controls and sends Enter to the default
        // button, Load.
        if (wnd_ && IsDialogMessageA(wnd_, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
    // Runs on every exit from the loop, so the owner is re-enabled even when the window was
    // destroyed.
    cmdClose_Click();
}

void frmBackupFiles::ReleaseOwner() {
    if (ownerDisabled_ && IsWindow(owner_)) EnableWindow(owner_, TRUE);
    ownerDisabled_ = false;
}

// Hides the window rather than destroying it, so Show can bring it back with its state.
void frmBackupFiles::cmdClose_Click() {
    // The owner comes back before this window hides, so the focus goes to it.
    ReleaseOwner();
    closed_ = true;
    if (wnd_) ShowWindow(wnd_, SW_HIDE);
}

void frmBackupFiles::cmdLoad_Click() {
    std::string path = SelectedPath();
    if (path.empty()) {
        bool de = IsGerman();
        Ask(de ? "Keine Datei ausgewählt" : "No file selected", de ? "Backup-Datei laden" : "Load backup file",
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // After a load the window closes; it also closes when LoadDictation is empty.
    if (LoadDictation) LoadDictation(path);
    cmdClose_Click();
}

void frmBackupFiles::cmdDelete_Click() {
    bool de = IsGerman();
    std::string path = SelectedPath();
    const std::string title = de ? "Backup-Datei löschen" : "Delete backup file";
    if (path.empty()) {
        Ask(de ? "Keine Datei ausgewählt" : "No file selected", title, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Compared without regard to case; an empty CurrentSoundFile never blocks the delete.
    if (!vle.CurrentSoundFile.empty() && EqualsNoCase(path, vle.CurrentSoundFile)) {
        // The recorder holds the open dictation; it is deleted from the main window.
        Ask(de ? "Dieser Voxlet ist im Recorder geöffnet und kann hier nicht gelöscht werden."
               : "This sound clip is open in the recorder and cannot be deleted here.",
            title, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (Ask(de ? "Sind Sie sicher, dass Sie diesen Voxlet löschen wollen?"
               : "Are you sure you want to delete this sound clip?",
            de ? "Voxlet löschen" : "Delete Sound Clip", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    DeleteClips({path}, vle.CurrentSoundFile);
    // The reread resets the selection to the last clip.
    InitForm();
}

void frmBackupFiles::cmdDeleteAll_Click() {
    bool de = IsGerman();
    if (Ask(de ? "Sind Sie sicher, dass Sie alle Voxlets löschen wollen?"
               : "Are you sure you want to delete all sound clips?",
            de ? "Voxlets löschen" : "Delete Sound Clips", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The clips the user sees; one that arrived since the list was filled stays.
    std::vector<std::string> paths;
    // The paths are built from files_ as of the last InitForm, not from the folder now.
    for (const ClipFile& f : files_) paths.push_back(folder_ + "\\" + f.name);
    DeleteClips(paths, vle.CurrentSoundFile);
    InitForm();
}

void frmBackupFiles::txtKuerzel_Change() {
    if (loading_) return;
    // KuerzelText filters what was typed; the filtered text is stored through KuerzelValue on each
    // change.
    std::string typed = WindowText(txtKuerzel_);
    std::string kept = KuerzelText(typed);
    if (kept != typed) {
        // The refused character is taken out again; the caret stays at the end.
        loading_ = true;
        SetWindowTextA(txtKuerzel_, kept.c_str());
        SendMessageA(txtKuerzel_, EM_SETSEL, kept.size(), kept.size());
        loading_ = false;
        MessageBeep(MB_OK);
    }
    WriteKey(ini::BKZ, KuerzelValue(kept));
}

void frmBackupFiles::OnCommand(int id, int code, HWND control) {
    // With BS_NOTIFY the buttons send BN_SETFOCUS; the list and edit box are left out here because
    // their own focus codes are handled in their cases.
    if (code == BN_SETFOCUS && control != lstBackup_ && control != txtKuerzel_) {
        TrackMouseToControl(control);
        return;
    }
    switch (id) {
        case clipctl::lstBackup:
            if (code == LBN_DBLCLK) cmdLoad_Click();
            else if (code == LBN_SETFOCUS) TrackMouseToControl(control);
            break;
        case clipctl::txtKuerzel:
            if (code == EN_CHANGE) txtKuerzel_Change();
            else if (code == EN_SETFOCUS) TrackMouseToControl(control);
            break;
        case clipctl::cmdLoad:
            if (code == BN_CLICKED) cmdLoad_Click();
            break;
        case clipctl::cmdDelete:
            if (code == BN_CLICKED) cmdDelete_Click();
            break;
        case clipctl::cmdDeleteAll:
            if (code == BN_CLICKED) cmdDeleteAll_Click();
            break;
        case clipctl::cmdClose:
            if (code == BN_CLICKED) cmdClose_Click();
            break;
        default: break;
    }
}

LRESULT CALLBACK frmBackupFiles::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Create passes this as lpCreateParams; it is stored in GWLP_USERDATA so later messages find
    // the object. Messages before WM_NCCREATE go to DefWindowProcA.
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<frmBackupFiles*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->wnd_ = wnd;
    }
    auto* self = reinterpret_cast<frmBackupFiles*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(wnd, msg, wp, lp);
    // Clearing the user data first keeps later messages, if any, away from the object.
    if (msg == WM_NCDESTROY) {
        // Also when the owner goes first and takes this window with it.
        SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
        self->wnd_ = nullptr;
        self->lstBackup_ = self->cmdLoad_ = self->cmdDelete_ = self->cmdDeleteAll_ = self->cmdClose_ =
            self->txtKuerzel_ = nullptr;
        return DefWindowProcA(wnd, msg, wp, lp);
    }
    // A pick opens a dictation: a close that cut a verb short ends no further here.
    return vleVerbQueue::StopUnwinding([&] { return self->OnMessage(msg, wp, lp); });
}

LRESULT frmBackupFiles::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND: OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)); return 0;
        // A close from the caption or system menu only hides the window, as the Cancel button
        // does.
        case WM_CLOSE: cmdClose_Click(); return 0;
        default: return DefWindowProcA(wnd_, msg, wp, lp);
    }
}

}  // namespace vlpc
