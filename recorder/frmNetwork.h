// frmNetwork: the dictation-folder dialog. The user picks a folder on a
// fixed or a network drive (a UNC path typed into the drive box works too);
// OK makes it the folder of the next dictation (settings key NetworkDrive).
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vlpc {

class ISettingsStore;

// ---- rules

// The drive root of a stored folder: the text up to and including its first
// backslash; "" when it has none.
std::string DriveRootOfFolder(const std::string& folder);
// Index of the first entry equal to root (exact text), -1 when none.
int DriveEntryIndex(const std::vector<std::string>& entries, const std::string& root);
// The folders the folder list shows for path: its ancestors from the root
// down to path itself, then path's subfolders (sorted, case-blind). A UNC
// path starts at "\\server\share".
struct FolderListing {
    std::vector<std::string> ancestors;  // root first, path last
    std::vector<std::string> children;   // full paths
};
FolderListing ListFolder(const std::string& path);
// The message for a folder that cannot become the dictation folder, "" when it can.
std::string FolderProblem(const std::string& folder, bool german);

class frmNetwork {
public:
    static constexpr int kLabel = 201, kDrives = 202, kFolders = 203, kOK = IDOK, kCancel = IDCANCEL;

    struct Callbacks {
        std::function<void(const std::string& text)> message;  // a refused choice
        std::function<void()> accepted;                        // after the folder was stored
        std::function<void()> closed;                          // the dialog unloaded
        // How OK is carried out: it closes the dictation, so it is a verb of
        // the recorder, after the one that runs. At once when unset.
        std::function<void(std::function<void()>)> run;
    };
    frmNetwork(HINSTANCE inst, HWND owner, ISettingsStore& settings, Callbacks callbacks);
    ~frmNetwork();

    // Drive roots of one Windows drive type (tests stand in for the machine's drives).
    std::function<std::vector<std::string>(UINT driveType)> drives;
    // The main window's icon, which the dialog shows (set before Load).
    HICON icon = nullptr;

    bool Load();  // creates the window (hidden) and fills it
    void Show();
    bool Visible() const { return wnd_ && IsWindowVisible(wnd_); }
    HWND Handle() const { return wnd_; }
    void Unload();

    std::vector<std::string> DriveEntries() const;
    int SelectedDrive() const;
    std::string FolderPath() const { return path_; }
    // Points the folder list at a folder; false when it cannot be shown.
    bool PointFolderListAt(const std::string& path);
    void cboDrive_Change();
    void cmdOK_Click();
    void cmdCancel_Click() { Unload(); }

private:
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    void Form_Load();
    void TypedFolder();

    HINSTANCE inst_;
    HWND owner_;
    ISettingsStore& settings_;
    Callbacks cb_;
    HWND wnd_ = nullptr;
    HWND label_ = nullptr, combo_ = nullptr, list_ = nullptr, ok_ = nullptr, cancel_ = nullptr;
    std::string path_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once destroyed (a queued OK does nothing)
    std::vector<std::string> listed_;  // full path of each line of the folder list
    HFONT font_ = nullptr;
};

}  // namespace vlpc
