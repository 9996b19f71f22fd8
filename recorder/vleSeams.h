// What the main window offers the core routines. The window fills these
// seams; until it does (and in tests) the defaults do nothing.
#pragma once

#include <string>
#include <vector>

namespace vlpc {

// State display: labels, colours, button enabling by display code.
class IStateDisplay {
public:
    virtual ~IStateDisplay() = default;
    virtual void UpdateButtons(int code) {}  // 1 none, 2 beginning, 3 end, 4 middle, 5 running, 6 spooling
    virtual void ResetRecordLimitWarnings() {}
    virtual void RefreshDisplay() {}
    virtual void ShowPosition() {}
    virtual void ClearPositionTexts() {}  // position, length and record-number labels
    virtual std::string RecordNumberText() { return ""; }
    virtual void ShowLevel(bool visible, double fraction) {}  // level bar; fraction of the reference width
    virtual void SetPlayPicture(bool alternate) {}
    virtual void ClearPositionTip() {}  // one-shot "clear": tip removed, font size back
    virtual void RefreshOptionsLevel() {}
};

// The window's file controls: name field, date label, picture, file buttons.
enum class FileButton { EndButton, Index10Button, PictureButton, NewDictation };

class IFileView {
public:
    virtual ~IFileView() = default;
    virtual std::string NameField() { return name_; }
    virtual void SetNameField(const std::string& text) { name_ = text; }
    virtual void EnableNameField(bool on) {}
    virtual void SetDateLabel(const std::string& text) {}
    virtual void ShowDateLabel(bool visible) {}
    virtual void SetTransportHint(const std::string& text) {}
    virtual void EnableButton(FileButton b, bool on) {}
    virtual void ClearPicture() {}
    virtual void ShowPicture(const std::string& bmpPath) {}
    virtual void UpdateCover() {}
    // A message box in the chosen language (refused names and the like).
    virtual void ShowError(const std::string& text) {}

private:
    std::string name_;
};

// The clip list window of the author's dictations.
class IClipList {
public:
    virtual ~IClipList() = default;
    virtual bool InitForm() { return false; }  // false: no list
    virtual std::string GetMRU() { return ""; }
    virtual std::vector<std::string> Entries() { return {}; }  // the list's lines after InitForm
    virtual void Select(int index) {}  // the entry GetMRU returns
    virtual void Unload() {}
    // Whether the folder holds any clip, without filling (or making) the window.
    virtual bool HasClips() {
        bool any = InitForm();
        Unload();
        return any;
    }
    // After InitForm: the entry "next" goes to from the open dictation (-1: none).
    virtual int NextIndex(const std::string& openDictation);
};

// Actions of the main window that the timers and the start command run.
class IMainWindow {
public:
    virtual ~IMainWindow() = default;
    virtual void SpaceKey() {}
    virtual void PressNewDictationButton() {}
    virtual void PressRecordButton() {}
    virtual void Unload() {}
    virtual void RefreshWindowTracking() {}
    virtual void EnablePositionTimer(bool on) {}
    virtual void EnableLevelTimer(bool on) {}
    // Incoming-file check: may move the file into the dictation folder or refuse it ("").
    virtual std::string AcceptIncomingFile(const std::string& path) { return path; }
    // The kernel stopped a take by itself: one message box, none once the window closes.
    virtual void TellTakeStopped(const std::string& text) {}
    // The kernel could not close the dictation whole: one message box, none
    // once the window closes.
    virtual void TellCloseFailed(const std::string& text) {}
};

struct VleSeams {
    IStateDisplay* display;
    IFileView* files;
    IClipList* clips;
    IMainWindow* window;
};

// The current seams; null arguments put the do-nothing defaults back.
VleSeams& Seams();
void SetSeams(IStateDisplay* display, IFileView* files, IClipList* clips, IMainWindow* window);

}  // namespace vlpc
