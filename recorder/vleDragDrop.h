// Drag-out and incoming files of the main window: the current dictation
// dragged out as a file (or its video) into another program; files, mail
// attachments (virtual files) and paths as text dropped on the window; the
// incoming-file check; a file a messaging client asks the recorder to load.
// Incoming files are copied into the dictation folder under a free name:
// nothing there is ever replaced or deleted.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>

struct IDispatch;

namespace vlpc {

class ComEventSink;

// Process-wide: a drag of the current dictation runs (drops on the recorder
// itself are refused meanwhile).
extern bool OwnDragActive;

inline constexpr LONG kDropNone = 0, kDropCopy = 1;
// Allowed effects of a drag-out: copy, move and scroll.
inline constexpr DWORD kDragOutEffects = 0x80000003;
// The marker of files handed over by the application that works with the recorder.
inline constexpr const char* kIncomingMarker = "osvle";

// The warning for a file that is no WAV file.
std::string UnsupportedFormatText(const std::string& path, bool german);

// The incoming-file check: a marker-named file is moved into the dictation
// folder (name from the marker on, cleaned as a typed name, a free name
// when taken); anything but a ".wav" is refused with a warning (""). The
// result is the path to open.
std::string AcceptIncomingFile(const std::string& path);

// What a drop offers: the OLE helper's readers during its events, or a
// shell file drop.
class IDropData {
public:
    virtual ~IDropData() = default;
    virtual bool HasFormat(UINT format) = 0;
    virtual long FileCount() = 0;
    virtual std::string FileName(long index) = 0;
    virtual long VirtualFileCount() = 0;
    virtual std::string VirtualFileName(long index) = 0;
    virtual bool SaveVirtualFile(long index, const std::string& folder, const std::string& name) = 0;
    // Why the last SaveVirtualFile failed, in the drop helper's words ("" when it gave none).
    virtual std::string SaveError() { return ""; }
    virtual std::string Text() = 0;
};

// The registered clipboard format of virtual files.
UINT FileGroupDescriptorFormat();

// What the drag handling needs of the main window.
class IDragDropHost {
public:
    virtual ~IDragDropHost() = default;
    virtual HWND MainHandle() = 0;
    virtual void HideCover() {}
    virtual void NextDictation() {}      // the next-dictation button
    virtual void ForgetButtonState() {}  // the keypad's button state word cleared
};

class vleDragDrop {
public:
    explicit vleDragDrop(IDragDropHost& host);
    ~vleDragDrop();

    // Drop target: the OLE helper (OleGlue32's OleHelper) made the window's
    // drop target, its events connected. false when the component is missing.
    bool CreateDropTarget();
    void ReleaseDropTarget();
    bool HasDropTarget() const { return helper_ != nullptr; }

    // The helper's events (also driven by tests with data of their own).
    // effect: what the drag source allows. Each answers the effect for the
    // source: copy, or none (also when the source allows no copy, or while
    // the recorder is busy: the drop is taken as a verb of its own or not at
    // all).
    LONG DragOver(IDropData& data, LONG effect);
    LONG DragDrop(IDropData& data, LONG effect);
    // A shell file drop (WM_DROPFILES), from its verb: takes the same way; the
    // caller releases the list.
    void DropFiles(HDROP drop);
    // A messaging client asks the recorder to load a file.
    void VLSrv_LoadFile(const std::string& file);

    // Drag-out of the current dictation (the drag image); runs the OLE drag
    // to its end. Returns the effect the target chose. The dictation it hands
    // over is the one current at its start.
    DWORD StartDragOut();
    // The target asks for the file list: the dictation is closed so that
    // the file is complete; its video when one exists, else the dictation.
    // Nothing ("") while a close of the recorder waits for the drag.
    std::string DragOutFile();
    void DragCompleted(LONG effect);
    bool DragInProgress() const { return dragInProgress_; }

private:
    // Each true when the file was taken (copied in and opened).
    bool OpenIncoming(const std::string& path);
    // The dictation the drag-out hands over: the one it started with.
    std::string DraggedFile() const;
    // The drop itself, once it may be taken.
    LONG TakeDrop(IDropData& data);
    bool DropFileList(IDropData& data, const std::string& folder);
    bool DropVirtualFile(IDropData& data, const std::string& folder);

    IDragDropHost& host_;
    IDispatch* helper_ = nullptr;
    ComEventSink* sink_ = nullptr;
    bool dragInProgress_ = false;
    std::string dragFile_;  // the dictation the drag-out started with
    bool rendered_ = false;  // the drag-out's target asked for the file
    std::string renderedFile_;  // what it was given
};

}  // namespace vlpc
