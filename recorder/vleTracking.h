// Window tracking of the main window: the follower that watches the
// foreground window (stay on top, the clipboard picture in screenshot mode,
// the next dictation's name from the window title), the host filter and the
// list of host-window classes of the dock menus (settings key STM), the
// stay-on-top, dock and undock menus and the bring-to-front step.
#pragma once

#include "recorder/vleCaptions.h"
#include "recorder/vleTimers.h"

#include <windows.h>

#include <string>

namespace vlpc {

// "Title naming is off": the value TitleName keeps while Trigger or
// HitSequence is empty.
inline constexpr const char* kTitleNamingOff = "-XXX-";

// The name for the next dictation from a foreground window's title. With
// trigger "-" and hit sequence "L"/"R" the title is split at its first "-";
// otherwise the last blank-separated word holding the hit sequence is taken,
// without brackets. false (titleName unchanged) when the title does not
// qualify. The name found is cleaned as a typed name is: characters no file
// name may hold become "_", and it is one name inside the dictation folder.
bool TitleNameFromTitle(const std::string& title, const std::string& trigger, const std::string& hitSequence,
                        std::string& titleName);

// The host filter: a window is a dock host when its top-level window's class
// holds "progman" (the desktop), case ignored, or else it is no pop-up.
bool IsDockHost(LONG style, const std::string& topClassName);

// The host-class list of STM: "|class one||class two|".
std::string HostEntry(const std::string& cls);
bool HostListContains(const std::string& list, const std::string& entry);
// Removes the first occurrence of entry; false when it was not there.
bool RemoveHostEntry(std::string& list, const std::string& entry);

// What the tracking needs of the main window.
class ITrackingHost {
public:
    virtual ~ITrackingHost() = default;
    virtual HWND MainHandle() = 0;
    virtual HMENU MenuBar() = 0;
    // The picture image imgCAM takes the clipboard picture (the host owns it
    // then); null empties it. CameraPicture: the one it shows, or null.
    virtual void SetCameraPicture(HBITMAP picture) {}
    virtual HBITMAP CameraPicture() { return nullptr; }
    virtual void ShowIdleTip() {}
};

// Process-wide: the window the host filter accepted last, and the one found at start.
extern HWND DockHostWindow;
extern HWND StartHostWindow;

extern WindowTimer QueryActiveWindow;  // 500 ms while the window runs
extern WindowTimer DockToFileDialog;   // switched by the dock menus; its tick does nothing

class vleTracking {
public:
    explicit vleTracking(ITrackingHost& host) : host_(host) {}

    // Start-up: the dock menus undocked (mnuUnDock hidden, the dock timer off).
    void InitDockMenus();
    // Start-up: STM read; the foreground window passed to the host filter.
    void LoadHosts();
    // Start-up: Trigger and HitSequence read, the follower started.
    void StartFollower();
    void HostFilter(HWND window);
    void QueryActiveWindow_Timer();
    void DockToFileDialog_Timer() {}
    // True when the id is one of the tracking timers (its tick has run).
    bool DispatchTimer(UINT_PTR id);
    void StopTimers();

    void mnuStayOnTop_Click();
    void mnuDock_Click();
    void mnuUnDock_Click();
    // Called by the transport images that dock the window again.
    void MarkDocked();
    // The undock image: the remembered host entry leaves STM.
    void UndockFromImage();
    void Undock() {}  // docking moves no window geometry
    void BringToFront();

    const std::string& TitleName() const { return titleName_; }
    // Ticks of the follower's timer served so far (tests wait for one).
    unsigned FollowerTicks() const { return followerTicks_; }
    const std::string& HostClassList() const { return hostClassList_; }
    const std::string& CurrentHostEntry() const { return currentHostEntry_; }
    bool Docked() const { return docked_; }
    bool MenuChecked(Menu m);

private:
    void CheckMenu(Menu m, bool on);
    void ShowMenu(Menu m, bool shown);
    void TakeClipboardPicture();

    ITrackingHost& host_;
    std::string trigger_, hitSequence_;
    std::string titleName_ = kTitleNamingOff;
    std::string hostClassList_, currentHostEntry_;
    bool docked_ = false;
    DWORD clipboardSeen_ = 0;
    unsigned followerTicks_ = 0;
};

}  // namespace vlpc
