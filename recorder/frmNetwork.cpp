/*
 * A dialog for choosing the dictation folder: a drive box filled with fixed drives and then
 * network drives, and a folder list that shows the chosen folder's ancestors indented by depth,
 * followed by its subfolders. Choosing a list entry sets path_, and double-clicking one re-roots
 * the list there; a folder typed into the drive box is checked and then listed the same way. OK
 * first takes any typed folder, refuses a folder that has vanished, stores a changed folder,
 * closes the dictation and calls back accepted before Unload, which in turn calls closed. The OK
 * work may be queued through cb_.run and is dropped once alive_ says the dialog is gone.
 */
#include "recorder/frmNetwork.h"

#include "recorder/SettingsStore.h"
#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/ApiSupport.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"
#include "recorder/vleVerbQueue.h"

#include <algorithm>

namespace vlpc {

namespace {
constexpr const char* kClass = "frmNetwork";
// Two blanks per level, so the third level down is indented by four blanks.
constexpr int kIndent = 2;  // blanks per folder level in the list

// Examples: "C:" gives "C:\", "C:\" stays as it is, and an empty string gives "\".
std::string WithSlash(const std::string& p) { return (!p.empty() && p.back() == '\\') ? p : p + "\\"; }
}  // namespace

// Cuts after the first backslash: "D:\dict\x" gives "D:\". A path with no backslash gives "", and
// a UNC path gives "\", so neither matches a drive entry.
std::string DriveRootOfFolder(const std::string& folder) {
    size_t p = folder.find('\\');
    return p == std::string::npos ? "" : folder.substr(0, p + 1);
}

// The match is exact and case-sensitive against the combo texts; an empty root never matches.
int DriveEntryIndex(const std::vector<std::string>& entries, const std::string& root) {
    if (root.empty()) return -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == root) return static_cast<int>(i);
    return -1;
}

// Returns ancestors from the root down to the folder itself, plus the folder's subfolders.
// Example: "D:\a\b" gives the ancestors "D:\", "D:\a" and "D:\a\b". An empty or unsplittable path
// gives an empty listing.
FolderListing ListFolder(const std::string& path) {
    FolderListing l;
    std::string p = NormalizeFolderPath(path);
    if (p.empty()) return l;
    // The root: "C:\" or "\\server\share"; every further part is one level.
    std::string root;
    size_t from = 0;
    if (p.size() >= 2 && p[0] == '\\' && p[1] == '\\') {
        size_t server = p.find('\\', 2);
        if (server == std::string::npos) return l;  // a server alone is no folder
        size_t share = p.find('\\', server + 1);
        root = share == std::string::npos ? p : p.substr(0, share);
        from = root.size();
    } else {
        size_t slash = p.find('\\');
        if (slash == std::string::npos) return l;
        root = p.substr(0, slash + 1);
        from = root.size();
    }
    l.ancestors.push_back(root);
    std::string at = root;
    while (from < p.size()) {
        // Skips the separator left in front of each part after the first, so "\\srv\sh\x" gives
        // the ancestors "\\srv\sh" and "\\srv\sh\x".
        if (p[from] == '\\') ++from;
        size_t next = p.find('\\', from);
        std::string part = p.substr(from, next == std::string::npos ? std::string::npos : next - from);
        // An empty part, as from a doubled backslash, ends the walk there.
        if (part.empty()) break;
        at = WithSlash(at) + part;
        l.ancestors.push_back(at);
        if (next == std::string::npos) break;
        from = next;
    }
    // Drives that are not ready fail quietly here instead of raising a system error box; the old
    // mode comes back at the end.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((WithSlash(p) + "*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::string name = fd.cFileName;
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
                l.children.push_back(WithSlash(p) + name);
        } while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    SetErrorMode(oldMode);
    // Children are sorted in case-insensitive order, so "beta" sorts before "Gamma".
    std::sort(l.children.begin(), l.children.end(),
              [](const std::string& a, const std::string& b) { return LowerCase(a) < LowerCase(b); });
    return l;
}

// Returns "" when the folder exists; otherwise the unreachable text, with a note that the current
// folder stays, which is shown before anything is written.
std::string FolderProblem(const std::string& folder, bool german) {
    if (FolderExists(folder)) return "";
    return FolderUnreachableText(folder, german) +
           (german ? "\r\nDer bisherige Diktatordner bleibt eingestellt." : "\r\nThe dictation folder stays as it was.");
}

// drives starts as GetDrivesByType; Form_Load calls it once for each drive type.
frmNetwork::frmNetwork(HINSTANCE inst, HWND owner, ISettingsStore& settings, Callbacks callbacks)
    : drives(GetDrivesByType), inst_(inst), owner_(owner), settings_(settings), cb_(std::move(callbacks)) {}

frmNetwork::~frmNetwork() {
    *alive_ = false;
    if (wnd_ && IsWindow(wnd_)) DestroyWindow(wnd_);
    if (font_) DeleteObject(font_);
}

bool frmNetwork::Load() {
    // Safe to call again: the window is made once.
    if (wnd_) return true;
    if (!RegisterWindowClassOnce(inst_, kClass, WndProc, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1))) return false;
    const bool german = IsGerman();
    RECT r{0, 0, 320, 300};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_TOOLWINDOW);
    // this goes in as the create parameter, which WndProc stores at WM_NCCREATE. The client area
    // of 320 by 300 was turned into the outer size above.
    wnd_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClass,
                           german ? "Diktatordner - Verolan Windows PC Recorder"
                                  : "Dictation folder - Verolan Windows PC Recorder",
                           style, 120, 120, r.right - r.left, r.bottom - r.top, owner_, nullptr, inst_, this);
    if (!wnd_) return false;
    auto make = [&](const char* cls, DWORD s, int id, const char* text, int x, int y, int w, int h) {
        HWND c = CreateWindowExA(cls == std::string("LISTBOX") ? WS_EX_CLIENTEDGE : 0, cls, text,
                                 WS_CHILD | WS_VISIBLE | s, x, y, w, h, wnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst_, nullptr);
        SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        return c;
    };
    // The German texts are the defaults; Form_Load replaces them when the language is not German.
    label_ = make("STATIC", SS_LEFT, kLabel, "Bitte w\xE4hlen Sie Ihren Diktatordner aus:", 10, 10, 300, 18);
    combo_ = make("COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, kDrives, "", 10, 32, 300,
                  160);
    list_ = make("LISTBOX", LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, kFolders, "", 10, 62, 300,
                 190);
    ok_ = make("BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, kOK, "OK", 130, 262, 85, 26);
    cancel_ = make("BUTTON", BS_PUSHBUTTON | WS_TABSTOP, kCancel, "Abbrechen", 225, 262, 85, 26);
    Form_Load();
    return true;
}

void frmNetwork::Form_Load() {
    // 1. The main window's icon.
    if (icon) {
        SendMessageA(wnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        SendMessageA(wnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    }
    // 2. English texts.
    if (!IsGerman()) {
        SetWindowTextA(cancel_, "Cancel");
        SetWindowTextA(label_, "Please choose your dictation folder:");
    }
    // 3. Fixed drives, then network drives.
    SendMessageA(combo_, CB_RESETCONTENT, 0, 0);
    for (UINT type : {static_cast<UINT>(DRIVE_FIXED), static_cast<UINT>(DRIVE_REMOTE)}) {
        for (const std::string& root : drives(type))
            SendMessageA(combo_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(root.c_str()));
        // This runs after each drive type, so the first entry is selected whatever the types
        // returned; with no drives, the selection stays at -1.
        SendMessageA(combo_, CB_SETCURSEL, 0, 0);
    }
    int first = SelectedDrive();
    // The list starts at the first drive and is replaced below only by a stored folder that still
    // exists.
    if (first >= 0) PointFolderListAt(DriveEntries()[static_cast<size_t>(first)]);
    // 4. - 7. The stored folder, when it still exists.
    std::string stored;
    // A missing or empty setting falls back to "C:".
    if (!settings_.Read(ini::NetworkDrive.name, stored) || stored.empty()) stored = "C:";
    if (!FolderExists(stored)) return;
    // For a folder on a listed drive, that drive is selected; otherwise the folder's text is put
    // into the box.
    int index = DriveEntryIndex(DriveEntries(), DriveRootOfFolder(stored));
    if (index >= 0) SendMessageA(combo_, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    if (index < 0) SetWindowTextA(combo_, stored.c_str());  // a UNC folder shows where it is
    PointFolderListAt(stored);
}

void frmNetwork::Show() {
    if (!Load()) return;
    ShowWindow(wnd_, SW_SHOW);
    SetForegroundWindow(wnd_);
}

// wnd_ is cleared before DestroyWindow, so a nested close or the destructor finds nothing left to
// destroy, and closed is called only once.
void frmNetwork::Unload() {
    if (!wnd_) return;
    HWND w = wnd_;
    wnd_ = nullptr;
    DestroyWindow(w);
    if (cb_.closed) cb_.closed();
}

// Reads the combo texts back in list order, which are the same strings the drive lookups compare
// against.
std::vector<std::string> frmNetwork::DriveEntries() const {
    std::vector<std::string> out;
    if (!combo_) return out;
    int n = static_cast<int>(SendMessageA(combo_, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        char buf[MAX_PATH] = {};
        SendMessageA(combo_, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
        out.emplace_back(buf);
    }
    return out;
}

int frmNetwork::SelectedDrive() const {
    return combo_ ? static_cast<int>(SendMessageA(combo_, CB_GETCURSEL, 0, 0)) : -1;
}

bool frmNetwork::PointFolderListAt(const std::string& path) {
    FolderListing l = ListFolder(path);
    if (l.ancestors.empty() || !FolderExists(l.ancestors.back())) return false;
    path_ = l.ancestors.back();
    listed_.clear();
    // Redraw is held off while the list is refilled and restored at the end, with one full
    // repaint.
    SendMessageA(list_, WM_SETREDRAW, FALSE, 0);
    SendMessageA(list_, LB_RESETCONTENT, 0, 0);
    int level = 0;
    auto add = [&](const std::string& full, int depth) {
        std::string name = depth == 0 ? full : FileNameOf(full);
        std::string line = std::string(static_cast<size_t>(depth * kIndent), ' ') + name;
        SendMessageA(list_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        listed_.push_back(full);
    };
    for (const std::string& a : l.ancestors) add(a, level++);
    for (const std::string& c : l.children) add(c, level);
    SendMessageA(list_, LB_SETCURSEL, static_cast<WPARAM>(l.ancestors.size() - 1), 0);
    SendMessageA(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
    return true;
}

void frmNetwork::cboDrive_Change() {
    int i = SelectedDrive();
    std::vector<std::string> e = DriveEntries();
    if (i >= 0 && i < static_cast<int>(e.size())) PointFolderListAt(e[static_cast<size_t>(i)]);  // not ready: ignored
}

// A folder typed into the drive box (a UNC path such as \\server\share\dict).
void frmNetwork::TypedFolder() {
    // Does nothing for an empty entry, for a drive entry (those go through the selection change)
    // and for the folder already shown; a missing folder only brings the message.
    std::string typed = TrimBlanks(WindowText(combo_));
    if (typed.empty() || DriveEntryIndex(DriveEntries(), typed) >= 0) return;
    if (NormalizeFolderPath(typed) == path_) return;
    std::string problem = FolderProblem(typed, IsGerman());
    if (!problem.empty()) {
        if (cb_.message) cb_.message(problem);
        return;
    }
    PointFolderListAt(typed);
}

void frmNetwork::cmdOK_Click() {
    // With no folder chosen, OK just closes the dialog.
    std::string path = path_;
    if (!path.empty()) {
        // A folder that went away meanwhile is refused; nothing is closed or written.
        std::string problem = FolderProblem(path, IsGerman());
        if (!problem.empty()) {
            if (cb_.message) cb_.message(problem);
            return;
        }
        std::string old;
        bool had = settings_.Read(ini::NetworkDrive.name, old);
        // The dictation closes only once the new folder is stored: a write
        // that fails leaves it open in the folder that stays. The folder
        // kept as it was closes it all the same.
        if (!(had && old == path) && !WriteSettingsWhole(settings_, {{ini::NetworkDrive.name, path}})) {
            if (cb_.message)
                cb_.message(IsGerman() ? "Der Diktatordner konnte nicht gespeichert werden; der bisherige bleibt eingestellt."
                                       : "The dictation folder could not be saved; the old one stays.");
            return;
        }
        CloseDictation(false);
        if (cb_.accepted) cb_.accepted();
    }
    Unload();
}

LRESULT CALLBACK frmNetwork::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Before WM_NCCREATE there is no stored pointer, so such messages and WM_NCDESTROY go to the
    // default handler.
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<frmNetwork*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<frmNetwork*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (!self || msg == WM_NCDESTROY) return DefWindowProcA(wnd, msg, wp, lp);
    // Its OK closes the dictation: a close that cut a verb short ends no further here.
    return vleVerbQueue::StopUnwinding([&] { return self->OnMessage(wnd, msg, wp, lp); });
}

LRESULT frmNetwork::OnMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_COMMAND: {
            int id = LOWORD(wp), code = HIWORD(wp);
            if (id == kOK && code == BN_CLICKED) {
                // Carried out when its turn comes; a dialog unloaded by then does nothing.
                auto ok = [this, alive = alive_] {
                    if (!*alive || !wnd_) return;
                    TypedFolder();
                    cmdOK_Click();
                };
                if (cb_.run)
                    cb_.run(ok);
                else
                    ok();
            } else if (id == kCancel && code == BN_CLICKED) {
                cmdCancel_Click();
            } else if (id == kDrives && code == CBN_SELCHANGE) {
                cboDrive_Change();
            } else if (id == kDrives && code == CBN_KILLFOCUS) {
                TypedFolder();
            } else if (id == kFolders && code == LBN_DBLCLK) {
                int i = static_cast<int>(SendMessageA(list_, LB_GETCURSEL, 0, 0));
                if (i >= 0 && i < static_cast<int>(listed_.size())) PointFolderListAt(listed_[static_cast<size_t>(i)]);
            } else if (id == kFolders && code == LBN_SELCHANGE) {
                int i = static_cast<int>(SendMessageA(list_, LB_GETCURSEL, 0, 0));
                if (i >= 0 && i < static_cast<int>(listed_.size())) path_ = listed_[static_cast<size_t>(i)];
            }
            return 0;
        }
        // Closing through the caption goes through Unload, so the closed callback runs.
        case WM_CLOSE: Unload(); return 0;
        default: break;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

}  // namespace vlpc
