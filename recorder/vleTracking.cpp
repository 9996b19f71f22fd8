/*
 * Follows the foreground window with a 500 ms timer and manages docking of the recorder to host
 * windows. Each tick may lift the main window above another program's window, copy a clipboard
 * bitmap into the camera picture, and turn the foreground title into a proposed dictation name.
 * Dock hosts are remembered by top-window class in the STM settings key as "|class|" entries. The
 * dock menu entries are removed and inserted rather than hidden. StartFollower needs the main
 * window to exist, since it attaches both timers to its handle.
 */
#include "recorder/vleTracking.h"

#include "recorder/ApiSupport.h"
#include "recorder/DictationName.h"
#include "recorder/modIni.h"
#include "recorder/modText.h"
#include "recorder/vleSeams.h"
#include "recorder/vleValues.h"
#include "recorder/vleWindow.h"

#include <vector>

namespace vlpc {

HWND DockHostWindow = nullptr;
HWND StartHostWindow = nullptr;
WindowTimer QueryActiveWindow(105, 500);
WindowTimer DockToFileDialog(106, 0);

namespace {

// Every blank splits, so two blanks in a row give an empty word, and text without blanks gives one
// word.
std::vector<std::string> SplitAtBlanks(const std::string& s) {
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        size_t p = s.find(' ', start);
        words.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
        if (p == std::string::npos) break;
        start = p + 1;
    }
    return words;
}

UINT MenuId(Menu m) { return static_cast<UINT>(ctl::menuBase + static_cast<int>(m)); }

// The pop-up that holds a command, and its position there.
HMENU PopupHolding(HMENU menu, UINT id, int* pos) {
    int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        if (GetMenuItemID(menu, i) == id) {
            *pos = i;
            return menu;
        }
        // Depth first: a command in an earlier item's sub-menu is found before a later item; pos
        // is left untouched when nothing matches.
        if (HMENU sub = GetSubMenu(menu, i))
            if (HMENU found = PopupHolding(sub, id, pos)) return found;
    }
    return nullptr;
}

}  // namespace

bool TitleNameFromTitle(const std::string& title, const std::string& trigger, const std::string& hitSequence,
                        std::string& titleName) {
    std::string t = TrimBlanks(title);
    if (t.empty() || t.find(trigger) == std::string::npos) return false;
    std::string found;
    // Dash mode: L keeps the text before the first '-' and R the text after it; the trigger check
    // above guarantees that a '-' exists.
    if (trigger == "-" && (hitSequence == "L" || hitSequence == "R")) {
        size_t p = t.find('-');
        found = TrimBlanks(hitSequence == "L" ? t.substr(0, p) : t.substr(p + 1));
    } else {
        if (hitSequence.empty() || t.find(hitSequence) == std::string::npos) return false;
        std::vector<std::string> words = SplitAtBlanks(t);
        bool any = false;
        // The last word holding the hit sequence wins: "Report [AB12] - Editor" with sequence "AB"
        // gives "[AB12]", which the bracket stripping turns into "AB12".
        for (auto w = words.rbegin(); w != words.rend(); ++w) {
            if (w->find(hitSequence) != std::string::npos) {
                found = *w;
                any = true;
                break;
            }
        }
        if (!any) return false;
        std::string bare;
        for (char c : found)
            if (c != '(' && c != ')' && c != '[' && c != ']' && c != '{' && c != '}') bare += c;
        found = bare;
    }
    // Titles carry paths and other characters no name may hold.
    titleName = found.empty() ? "" : NameFromWindowTitle(found);
    // True even when nothing is left, which clears titleName.
    return true;
}

bool IsDockHost(LONG style, const std::string& topClassName) {
    // Any class containing "progman", case ignored, is a host; other windows are hosts only when
    // the highest style bit is clear.
    if (LowerCase(topClassName).find("progman") != std::string::npos) return true;
    return (static_cast<DWORD>(style) & 0x80000000u) == 0;
}

// The bars keep one class from matching inside another: "|Edit|" is not found in "|RichEdit|".
std::string HostEntry(const std::string& cls) { return "|" + cls + "|"; }

bool HostListContains(const std::string& list, const std::string& entry) {
    return !entry.empty() && list.find(entry) != std::string::npos;
}

bool RemoveHostEntry(std::string& list, const std::string& entry) {
    size_t p = entry.empty() ? std::string::npos : list.find(entry);
    if (p == std::string::npos) return false;
    // Only the first occurrence is erased.
    list.erase(p, entry.size());
    return true;
}

// ---------------------------------------------------------------- start-up

void vleTracking::InitDockMenus() {
    DockToFileDialog.SetEnabled(false);
    docked_ = false;
    CheckMenu(Menu::mnuDock, false);
    ShowMenu(Menu::mnuUnDock, false);
}

void vleTracking::LoadHosts() {
    hostClassList_ = ReadKey(ini::STM);
    // When the foreground window fails the filter, DockHostWindow keeps its earlier value, and
    // that value becomes StartHostWindow.
    HostFilter(GetForegroundWindow());
    StartHostWindow = DockHostWindow;
}

void vleTracking::StartFollower() {
    QueryActiveWindow.SetEnabled(false);
    trigger_ = ReadKey(ini::Trigger);
    hitSequence_ = ReadKey(ini::HitSequence);
    // Naming from titles needs both keys; otherwise the off marker makes every tick stop before
    // reading a title.
    titleName_ = (!trigger_.empty() && !hitSequence_.empty()) ? "" : kTitleNamingOff;
    QueryActiveWindow.Attach(host_.MainHandle());
    DockToFileDialog.Attach(host_.MainHandle());
    QueryActiveWindow.SetInterval(500);
    QueryActiveWindow.SetEnabled(true);
}

void vleTracking::HostFilter(HWND window) {
    if (!window || !IsWindow(window)) return;
    LONG style = GetWindowLongA(window, GWL_STYLE);
    std::string cls = GetTopWindowClassName(window);
    if (cls.empty()) return;  // closed meanwhile
    if (IsDockHost(style, cls)) DockHostWindow = window;
}

bool vleTracking::DispatchTimer(UINT_PTR id) {
    if (id == QueryActiveWindow.Id()) {
        QueryActiveWindow_Timer();
        ++followerTicks_;
        return true;
    }
    if (id == DockToFileDialog.Id()) {
        DockToFileDialog_Timer();
        return true;
    }
    return false;
}

void vleTracking::StopTimers() {
    QueryActiveWindow.SetEnabled(false);
    DockToFileDialog.SetEnabled(false);
}

// ---------------------------------------------------------------- follower

void vleTracking::QueryActiveWindow_Timer() {
    HWND main = host_.MainHandle();
    HWND fg = GetForegroundWindow();
    // Nothing to do while the recorder itself, or a window whose parent is the main window, is in
    // front.
    if (!fg || fg == main || GetParent(fg) == main) return;
    if (MenuChecked(Menu::mnuScreenshot)) TakeClipboardPicture();
    // The recorder's own windows (options, clip list, folder dialog, its
    // message boxes) are not lifted over.
    DWORD pid = 0;
    GetWindowThreadProcessId(fg, &pid);
    if (pid != GetCurrentProcessId() && MenuChecked(Menu::mnuStayOnTop)) {
        // Above the newly active window without staying in the topmost band.
        SetWindowPos(main, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        SetWindowPos(main, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    if (titleName_ == kTitleNamingOff) return;
    char buf[255] = {};
    // At most 249 characters are read into the zeroed buffer.
    GetWindowTextA(fg, buf, 250);
    // When no name is found, titleName_ keeps the name taken from an earlier window.
    if (!TitleNameFromTitle(buf, trigger_, hitSequence_, titleName_) || titleName_.empty()) return;
    // With no dictation current the name field proposes the next one's name.
    IFileView& f = *Seams().files;
    // The proposal is written only while no dictation is open and neither NameEditing nor
    // RecordKeyActive is set, and only when the field differs.
    if (vle.CurrentSoundFile.empty() && !vle.NameEditing && !vle.RecordKeyActive && f.NameField() != titleName_)
        f.SetNameField(titleName_);
}

void vleTracking::TakeClipboardPicture() {
    // The picture the clipboard holds; a clipboard without one empties the
    // image. A content already shown is not copied again.
    DWORD seq = GetClipboardSequenceNumber();
    bool shown = host_.CameraPicture() != nullptr;
    // A sequence number of 0 gives no change information, so the clipboard is then read on every
    // tick.
    if (seq != 0 && seq == clipboardSeen_ && shown) return;
    clipboardSeen_ = seq;
    if (!IsClipboardFormatAvailable(CF_BITMAP)) {
        if (shown) host_.SetCameraPicture(nullptr);
        return;
    }
    if (!OpenClipboard(host_.MainHandle())) return;
    HBITMAP shared = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
    // The copy is made before CloseClipboard, because the clipboard's own handle may not be used
    // after closing.
    HBITMAP copy = shared ? static_cast<HBITMAP>(CopyImage(shared, IMAGE_BITMAP, 0, 0, 0)) : nullptr;
    CloseClipboard();
    if (copy) host_.SetCameraPicture(copy);
}

// ---------------------------------------------------------------- menus

bool vleTracking::MenuChecked(Menu m) {
    // The dock state lives in docked_ because the dock entry may be out of the menu; for other
    // entries a missing item makes GetMenuState return -1, which counts as unchecked.
    if (m == Menu::mnuDock) return docked_;
    UINT state = GetMenuState(host_.MenuBar(), MenuId(m), MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}

void vleTracking::CheckMenu(Menu m, bool on) {
    if (m == Menu::mnuDock) docked_ = on;
    CheckMenuItem(host_.MenuBar(), MenuId(m), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

// Menus have no hidden entries: a hidden entry leaves its pop-up and comes
// back at its place (the dock entries stand before "stay on top").
void vleTracking::ShowMenu(Menu m, bool shown) {
    HMENU bar = host_.MenuBar();
    int pos = -1;
    HMENU popup = PopupHolding(bar, MenuId(m), &pos);
    if (!shown) {
        if (popup) RemoveMenu(popup, static_cast<UINT>(pos), MF_BYPOSITION);
        return;
    }
    if (popup) return;
    int at = -1;
    HMENU into = nullptr;
    // mnuDock goes back before mnuUnDock when that entry is in the menu; every other entry goes
    // before mnuStayOnTop. With neither present, nothing is inserted.
    for (Menu before : {m == Menu::mnuDock ? Menu::mnuUnDock : Menu::mnuStayOnTop, Menu::mnuStayOnTop})
        if ((into = PopupHolding(bar, MenuId(before), &at))) break;
    if (!into) return;
    std::string caption = MenuCaptionAfter(IsGerman() ? GermanCaptions() : EnglishCaptions(), m);
    // A reinserted dock entry takes its check mark from docked_.
    UINT flags = MF_BYPOSITION | MF_STRING | (m == Menu::mnuDock && docked_ ? MF_CHECKED : 0);
    InsertMenuA(into, static_cast<UINT>(at), flags, MenuId(m), caption.c_str());
}

void vleTracking::mnuStayOnTop_Click() {
    bool on = !MenuChecked(Menu::mnuStayOnTop);
    CheckMenu(Menu::mnuStayOnTop, on);
    WriteKey(ini::SOT, on ? "1" : "0");
}

void vleTracking::mnuDock_Click() {
    // Already docked: the check is cleared and the dialog-docking timer resumes, but the menus are
    // not swapped here.
    if (docked_) {
        CheckMenu(Menu::mnuDock, false);
        DockToFileDialog.SetEnabled(true);
        return;
    }
    DockToFileDialog.SetEnabled(false);
    CheckMenu(Menu::mnuDock, true);
    ShowMenu(Menu::mnuDock, false);
    ShowMenu(Menu::mnuUnDock, true);
    if (!DockHostWindow) return;
    std::string cls = GetTopWindowClassName(DockHostWindow);
    if (cls.empty()) return;
    std::string entry = HostEntry(cls);
    // A class already in the list is neither added again nor made the current entry, so
    // UndockFromImage later leaves it in the list.
    if (HostListContains(hostClassList_, entry)) return;
    hostClassList_ += entry;
    currentHostEntry_ = entry;
    SetForegroundWindow(DockHostWindow);
    WriteKey(ini::STM, hostClassList_);
}

void vleTracking::mnuUnDock_Click() {
    CheckMenu(Menu::mnuDock, false);
    DockToFileDialog.SetEnabled(true);
    ShowMenu(Menu::mnuDock, true);
    ShowMenu(Menu::mnuUnDock, false);
}

void vleTracking::MarkDocked() {
    CheckMenu(Menu::mnuDock, true);
    DockToFileDialog.SetEnabled(false);
}

void vleTracking::UndockFromImage() {
    if (docked_ && !currentHostEntry_.empty()) {
        // The list as stored now: another window may have changed it.
        std::string list = ReadKey(ini::STM);
        // If the entry is gone from the stored list, nothing is written, but the in-memory list
        // still takes the stored one.
        if (RemoveHostEntry(list, currentHostEntry_)) WriteKey(ini::STM, list);
        hostClassList_ = list;
        currentHostEntry_.clear();
    }
    Undock();
}

void vleTracking::BringToFront() {
    SetForegroundWindow(host_.MainHandle());
    host_.ShowIdleTip();
}

}  // namespace vlpc
