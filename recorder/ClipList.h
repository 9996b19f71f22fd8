// Rules of the clip list: which dictations of the folder it shows, in which
// order, how an entry reads and names its file, and deleting listed clips
// with their side files.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vlpc {

struct ClipFile {
    std::string name;   // file name with extension, no folder
    uint64_t size = 0;  // bytes
    FILETIME written{}; // last write (UTC)
    std::string entry;  // the list's line, made when first asked for
    std::string alias;  // the file's short (8.3) name when it has one
};

// Only regular files whose extension is exactly ".wav" (any case) and that
// hold data: a pattern match alone would also take short-name aliases.
bool IsListedClip(const std::string& name, uint64_t size, bool directory);
// The oldest first, so the last entry is the newest dictation; equal times by name.
void SortClipFiles(std::vector<ClipFile>& files);
// The folder's clips, filtered and sorted.
std::vector<ClipFile> ScanClipFolder(const std::string& folder);

// Puts one file's present state into a sorted list: its entry (the name in
// any case, as the file's long or short name) leaves, and comes back at its
// place under its long name when now is a listed clip.
// now: the file as found, or null when it is gone.
void PlaceClipFile(std::vector<ClipFile>& files, const std::string& name, const ClipFile* now);
// One file of the folder as the list would show it; false when it is gone
// or is no listed clip.
bool ReadClipFile(const std::string& folder, const std::string& name, ClipFile& out);

// The path the watch of a folder opens: a bare drive ("D:") is its root
// ("D:\"), never the drive's current folder.
std::string WatchedFolderPath(const std::string& folder);
// True when the path names a device (NUL, CON, COM1, LPT1, ..., also with an
// extension or in a folder, or a "\\.\" path): nothing is opened on it as a folder.
bool IsDeviceName(const std::string& path);

// The dictation folder's clips, read once and kept: the folder is read when
// it is first asked for (or is another folder than before), and from then on
// only what changed is read again, one file at a time: the files the folder
// reports as changed (the system's change notification, looked at whenever
// the list is asked for) and those the recorder says it made, wrote, renamed
// or deleted. When the folder cannot be watched, or reports more changes than
// it can name (or many at once), it is read whole again. The watch follows
// the folder the path names: when another folder stands there (the watched
// one renamed away, or deleted and made again), that one is read and watched.
class ClipFolder {
public:
    ClipFolder() = default;
    ~ClipFolder();
    ClipFolder(const ClipFolder&) = delete;
    ClipFolder& operator=(const ClipFolder&) = delete;

    // The folder's clips in list order, up to date with what was reported.
    const std::vector<ClipFile>& Files(const std::string& folder);
    // The same after reading the whole folder again.
    const std::vector<ClipFile>& Reload(const std::string& folder);
    // The clips as last asked for (reports that came in since wait).
    const std::vector<ClipFile>& Kept() const { return files_; }
    // The list's lines of those clips (each file's date written once).
    std::vector<std::string> Entries();
    // A file that the recorder made, wrote, renamed or deleted; nothing when
    // it lies outside the kept folder.
    void Changed(const std::string& path);
    // Forgets the folder (the next question reads it).
    void Close();

    // The window that the system asks before the watched folder's drive is
    // taken away (a device notification on the watch); null for none.
    void SetDeviceWindow(HWND window);
    HWND DeviceWindow() const { return deviceWindow_; }
    // That window's WM_DEVICECHANGE: asked to let the watched folder's drive
    // go, the watch closes and the folder is read whole at each question;
    // when the removal failed or a volume arrived, it is watched again.
    void DeviceChange(WPARAM event, LPARAM data);

    // The watch's handle on the folder (INVALID_HANDLE_VALUE: none held).
    HANDLE WatchHandle() const { return dir_; }
    // How often the folder was read whole.
    size_t WholeReadings() const { return wholeReadings_; }
    // Tests: the reports that come in are dropped, as a share drops other
    // machines' changes.
    void IgnoreReports(bool ignore) { ignoreReports_ = ignore; }

    // What tells one folder from another (a folder renamed or made anew).
    struct Identity {
        DWORD volume = 0, indexHigh = 0, indexLow = 0;
        bool operator==(const Identity& o) const {
            return volume == o.volume && indexHigh == o.indexHigh && indexLow == o.indexLow;
        }
    };

private:
    bool Watch();
    // Closes the watch and the notification on it (kept: the system still
    // tells the end of a drive's removal by it).
    void Unwatch(bool keepNotices = false);
    void StopNotices();
    bool Arm();
    bool SameFolderStill() const;
    void TakeReports();
    void Place(const std::string& name);
    void Read();

    std::string folder_;
    bool bound_ = false;
    bool stale_ = true;  // to be read whole
    std::vector<ClipFile> files_;
    size_t wholeReadings_ = 0;
    bool ignoreReports_ = false;
    HANDLE dir_ = INVALID_HANDLE_VALUE;
    Identity identity_;  // of the watched folder
    HANDLE event_ = nullptr;
    OVERLAPPED overlapped_{};
    bool reading_ = false;  // a read of reports is under way
    std::vector<DWORD> reports_;  // the change reports' buffer (DWORD-aligned)
    HWND deviceWindow_ = nullptr;
    HDEVNOTIFY notices_ = nullptr;
    HANDLE letGo_ = nullptr;  // the watch's handle closed for a drive's removal; null when not let go
};

// The recorder's kept list of the dictation folder.
ClipFolder& DictationClips();
// Tells the kept list of a dictation file the recorder made, wrote, renamed or deleted.
void NoteClipChange(const std::string& path);

// Length of a clip as "m:ss": size / 2320 bytes a second, rounded.
std::string ClipLengthText(uint64_t size);
// "<date and time without seconds> (m:ss) <name>".
std::string ClipEntryText(const std::string& dateTimeText, uint64_t size, const std::string& name);
// File date and time in local time, short date and time without seconds.
std::string ClipDateTimeText(const FILETIME& written);
// The path an entry names: folder + "\" + the text after its first ")",
// trimmed; folder + "\" when the entry has no ")".
std::string ClipEntryPath(const std::string& folder, const std::string& entry);
// The entry "next" goes to: the first without an open dictation, else the
// one after the open dictation's entry, wrapping; -1 for an empty list.
int NextClipIndex(const std::vector<std::string>& entries, const std::string& openDictation);
// The same over the listed files.
int NextClipIndex(const std::vector<ClipFile>& files, const std::string& openDictation);
// What the abbreviation box stores: its text, "VLPC" when empty.
std::string KuerzelValue(const std::string& text);
// The abbreviation box's text without the characters no file name may hold
// (\ / : * ? " < > | and control characters): every numbered name begins
// with the abbreviation, so one of them would refuse them all.
std::string KuerzelText(const std::string& typed);

// Deletes each dictation with its ".bmp" and ".avi" side files; the open
// dictation is never deleted. Files that cannot be deleted are skipped.
// Returns how many dictations were deleted. (The clip list reads the folder
// again afterwards.)
int DeleteClips(const std::vector<std::string>& paths, const std::string& openDictation);

}  // namespace vlpc
