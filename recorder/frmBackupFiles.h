// The clip list window: the dictations of the dictation folder, to load one,
// delete one or all, and to edit the author abbreviation of new file names.
// The start-up and the main window also use it unshown (InitForm, GetMRU):
// then it answers from the recorder's kept list of the folder, and the window
// is made and filled (from a fresh reading of the folder) only to be shown.
#pragma once

#include "recorder/ClipList.h"
#include "recorder/vleSeams.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vlpc {

namespace clipctl {
inline constexpr int cmdLoad = IDOK, cmdClose = IDCANCEL;  // Return loads, Escape closes
inline constexpr int lstBackup = 2001, cmdDelete = 2002, cmdDeleteAll = 2003, txtKuerzel = 2004;
}  // namespace clipctl

class frmBackupFiles : public IClipList {
public:
    // owner: the main window (may be null).
    frmBackupFiles(HINSTANCE inst, HWND owner);
    ~frmBackupFiles() override;

    // IClipList.
    bool InitForm() override;
    bool HasClips() override;
    int NextIndex(const std::string& openDictation) override;
    std::string GetMRU() override;
    std::vector<std::string> Entries() override;
    void Unload() override;
    void Select(int index) override;

    // Shows the window and runs its messages until it closes.
    void ShowModal();
    // Shows it without waiting (the modal loop's first step).
    void Show();

    void cmdLoad_Click();
    void cmdDelete_Click();
    void cmdDeleteAll_Click();
    void cmdClose_Click();

    HWND Handle() const { return wnd_; }
    HWND Control(int id) const { return GetDlgItem(wnd_, id); }
    std::string Folder() const { return folder_; }
    int SelectedIndex() const;

    // Message boxes (text, title, type) -> answer; tests answer for the user.
    std::function<int(const std::string&, const std::string&, UINT)> Ask;
    // Loading the picked dictation into the main window.
    std::function<void(const std::string&)> LoadDictation;

private:
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
    bool Load();
    void Form_Load();
    void OnCommand(int id, int code, HWND control);
    void txtKuerzel_Change();
    std::string SelectedPath() const;
    void FillList();
    const std::vector<ClipFile>& Listed() const;
    void ReleaseOwner();

    HINSTANCE inst_;
    HWND owner_;
    HWND wnd_ = nullptr;
    HWND lstBackup_{}, cmdLoad_{}, cmdDelete_{}, cmdDeleteAll_{}, cmdClose_{}, txtKuerzel_{};
    HFONT font_{};
    std::string folder_;
    std::vector<ClipFile> files_;  // the listed files, in list order, while the window is loaded
    int selected_ = -1;            // the chosen entry while it is not
    bool loading_ = false;         // the abbreviation box is being filled, not edited
    bool closed_ = false;
    bool ownerDisabled_ = false;   // disabled by the modal loop
};

}  // namespace vlpc
