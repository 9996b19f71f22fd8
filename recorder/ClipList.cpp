#include "recorder/ClipList.h"

#include "recorder/modHelper.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"

#include <dbt.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlpc {

bool IsListedClip(const std::string& name, uint64_t size, bool directory) {
    if (directory || size == 0 || name.size() <= 4) return false;
    return EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".wav");
}

namespace {

bool ClipBefore(const ClipFile& a, const ClipFile& b) {
    LONG t = CompareFileTime(&a.written, &b.written);
    if (t != 0) return t < 0;
    return LowerCase(a.name) < LowerCase(b.name);
}

bool ToClipFile(const WIN32_FIND_DATAA& fd, ClipFile& out) {
    uint64_t size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
    if (!IsListedClip(fd.cFileName, size, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)) return false;
    out = ClipFile{fd.cFileName, size, fd.ftLastWriteTime, "", fd.cAlternateFileName};
    return true;
}

}  // namespace

void SortClipFiles(std::vector<ClipFile>& files) { std::stable_sort(files.begin(), files.end(), ClipBefore); }

std::vector<ClipFile> ScanClipFolder(const std::string& folder) {
    std::vector<ClipFile> files;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*.wav").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return files;
    ClipFile f;
    do {
        if (ToClipFile(fd, f)) files.push_back(std::move(f));
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    SortClipFiles(files);
    return files;
}

void PlaceClipFile(std::vector<ClipFile>& files, const std::string& name, const ClipFile* now) {
    // The system may name a file that has both by either name.
    auto same = [&](const ClipFile& f) {
        return EqualsNoCase(f.name, name) || (!f.alias.empty() && EqualsNoCase(f.alias, name)) ||
               (now && EqualsNoCase(f.name, now->name));
    };
    files.erase(std::remove_if(files.begin(), files.end(), same), files.end());
    if (!now) return;
    files.insert(std::upper_bound(files.begin(), files.end(), *now, ClipBefore), *now);
}

bool ReadClipFile(const std::string& folder, const std::string& name, ClipFile& out) {
    // A name is looked up as it stands, never as a pattern.
    if (name.find_first_of("*?") != std::string::npos) return false;
    WIN32_FIND_DATAA fd;
    return GetFileFindData(folder + "\\" + name, fd) && ToClipFile(fd, out);
}

std::string WatchedFolderPath(const std::string& folder) {
    if (folder.size() == 2 && folder[1] == ':') return folder + "\\";
    return folder;
}

bool IsDeviceName(const std::string& path) {
    if (path.rfind("\\\\.\\", 0) == 0) return true;
    // The name before its first dot, without trailing blanks and colon.
    std::string name = UpperCase(FileNameOf(path));
    name = name.substr(0, name.find('.'));
    while (!name.empty() && (name.back() == ' ' || name.back() == ':')) name.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (name == device) return true;
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
           name[3] >= '1' && name[3] <= '9';
}

namespace {

constexpr DWORD kWatched = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                           FILE_NOTIFY_CHANGE_ATTRIBUTES;
constexpr size_t kReadWholeAbove = 200;

bool IdentityOf(HANDLE h, ClipFolder::Identity& out) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    out = {info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
    return true;
}

// The folder at path, opened only to ask which it is (no handle stays).
bool IdentityAt(const std::string& path, ClipFolder::Identity& out) {
    HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = IdentityOf(h, out);
    CloseHandle(h);
    return ok;
}

}  // namespace

ClipFolder::~ClipFolder() { Unwatch(); }

void ClipFolder::Close() {
    Unwatch();
    letGo_ = nullptr;
    files_.clear();
    folder_.clear();
    bound_ = false;
    stale_ = true;
}

bool ClipFolder::Watch() {
    // Only a folder is opened: a file or a device named as the folder is not.
    const std::string path = WatchedFolderPath(folder_);
    if (IsDeviceName(path)) return false;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    dir_ = CreateFileA(path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (dir_ == INVALID_HANDLE_VALUE) return false;
    if (!event_) event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    reports_.assign(16384, 0);  // 64 KB
    if (!event_ || !IdentityOf(dir_, identity_) || !Arm()) {
        Unwatch();
        return false;
    }
    if (deviceWindow_) {
        DEV_BROADCAST_HANDLE filter{};
        filter.dbch_size = sizeof filter;
        filter.dbch_devicetype = DBT_DEVTYP_HANDLE;
        filter.dbch_handle = dir_;
        notices_ = RegisterDeviceNotificationA(deviceWindow_, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    return true;
}

bool ClipFolder::Arm() {
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_;
    ResetEvent(event_);
    reading_ = ReadDirectoryChangesW(dir_, reports_.data(), static_cast<DWORD>(reports_.size() * sizeof(DWORD)),
                                     FALSE, kWatched, nullptr, &overlapped_, nullptr) != 0;
    return reading_;
}

void ClipFolder::Unwatch(bool keepNotices) {
    if (!keepNotices) StopNotices();
    if (dir_ != INVALID_HANDLE_VALUE) {
        // Only a read that is under way is ended and waited for.
        if (reading_) {
            CancelIo(dir_);
            DWORD got = 0;
            GetOverlappedResult(dir_, &overlapped_, &got, TRUE);
        }
        CloseHandle(dir_);
    }
    reading_ = false;
    dir_ = INVALID_HANDLE_VALUE;
    if (event_) CloseHandle(event_);
    event_ = nullptr;
}

void ClipFolder::StopNotices() {
    if (notices_) UnregisterDeviceNotification(notices_);
    notices_ = nullptr;
}

void ClipFolder::SetDeviceWindow(HWND window) {
    if (window == deviceWindow_) return;
    deviceWindow_ = window;
    // Watched again (the notification to the new window) at the next question.
    Unwatch();
    stale_ = true;
}

void ClipFolder::DeviceChange(WPARAM event, LPARAM data) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (!header) return;
    if (header->dbch_devicetype == DBT_DEVTYP_HANDLE) {
        const HANDLE h = reinterpret_cast<const DEV_BROADCAST_HANDLE*>(data)->dbch_handle;
        if (event == DBT_DEVICEQUERYREMOVE && dir_ != INVALID_HANDLE_VALUE && h == dir_) {
            // Nothing of the drive is held: the folder is read whole until it is back.
            letGo_ = dir_;
            // The system's next word on the removal comes by the notification.
            Unwatch(true);
            stale_ = true;
        } else if (letGo_ && h == letGo_ && event == DBT_DEVICEQUERYREMOVEFAILED) {
            StopNotices();
            letGo_ = nullptr;  // watched again at the next question
        } else if (letGo_ && h == letGo_ && event == DBT_DEVICEREMOVECOMPLETE) {
            StopNotices();
        }
    } else if (header->dbch_devicetype == DBT_DEVTYP_VOLUME && event == DBT_DEVICEARRIVAL) {
        letGo_ = nullptr;
    }
}

// Whether the folder at the path is still the one watched.
bool ClipFolder::SameFolderStill() const {
    Identity now;
    return IdentityAt(WatchedFolderPath(folder_), now) && now == identity_;
}

// The reports that have come in: each named file is read again; a report
// that names nothing (too many changes for the buffer) reads the whole folder.
void ClipFolder::TakeReports() {
    if (dir_ == INVALID_HANDLE_VALUE) {
        // Not watched (yet): try again, and read whole whatever happened
        // meanwhile. A folder let go for its drive's removal stays unwatched.
        stale_ = true;
        if (!letGo_) Watch();
        return;
    }
    std::vector<std::string> names;
    while (WaitForSingleObject(event_, 0) == WAIT_OBJECT_0) {
        reading_ = false;
        DWORD got = 0;
        if (!GetOverlappedResult(dir_, &overlapped_, &got, FALSE) || got == 0) {
            stale_ = true;
        } else {
            const auto* base = reinterpret_cast<const BYTE*>(reports_.data());
            for (DWORD at = 0;;) {
                const auto* r = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(base + at);
                int wide = static_cast<int>(r->FileNameLength / sizeof(WCHAR));
                char name[MAX_PATH * 2] = {};
                int n = WideCharToMultiByte(CP_ACP, 0, r->FileName, wide, name, sizeof name - 1, nullptr, nullptr);
                if (n > 0) names.emplace_back(name, static_cast<size_t>(n));
                else stale_ = true;
                if (!r->NextEntryOffset) break;
                at += r->NextEntryOffset;
            }
        }
        if (!Arm()) {
            Unwatch();
            stale_ = true;
            break;
        }
    }
    if (ignoreReports_) names.clear();
    if (stale_) return;
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Many files at once (a folder copied in): one reading of the folder is quicker.
    if (names.size() > kReadWholeAbove) {
        stale_ = true;
        return;
    }
    for (const std::string& name : names) Place(name);
}

// A name that no clip can have is not looked up: looking up a missing file
// can cost a search of the whole folder.
void ClipFolder::Place(const std::string& name) {
    if (!EndsWithNoCase(name, ".wav")) return;
    ClipFile now;
    PlaceClipFile(files_, name, ReadClipFile(folder_, name, now) ? &now : nullptr);
}

void ClipFolder::Read() {
    files_ = ScanClipFolder(folder_);
    stale_ = false;
    ++wholeReadings_;
}

const std::vector<ClipFile>& ClipFolder::Files(const std::string& folder) {
    if (!bound_ || !EqualsNoCase(folder, folder_)) {
        Close();
        folder_ = folder;
        bound_ = true;
        // Watched first: nothing that changes during the reading is missed.
        Watch();
    } else if (dir_ != INVALID_HANDLE_VALUE && !SameFolderStill()) {
        // Another folder stands at the path now: that one is watched and read.
        Unwatch();
        stale_ = true;
        Watch();
    } else {
        TakeReports();
    }
    if (stale_) Read();
    // A folder that cannot be watched is read every time.
    if (dir_ == INVALID_HANDLE_VALUE) stale_ = true;
    return files_;
}

const std::vector<ClipFile>& ClipFolder::Reload(const std::string& folder) {
    stale_ = true;
    return Files(folder);
}

std::vector<std::string> ClipFolder::Entries() {
    std::vector<std::string> lines;
    lines.reserve(files_.size());
    for (ClipFile& f : files_) {
        if (f.entry.empty()) f.entry = ClipEntryText(ClipDateTimeText(f.written), f.size, f.name);
        lines.push_back(f.entry);
    }
    return lines;
}

void ClipFolder::Changed(const std::string& path) {
    if (!bound_ || stale_ || path.empty() || !EqualsNoCase(FolderOf(path), folder_)) return;
    Place(FileNameOf(path));
}

ClipFolder& DictationClips() {
    static ClipFolder clips;
    return clips;
}

void NoteClipChange(const std::string& path) { DictationClips().Changed(path); }

std::string ClipLengthText(uint64_t size) {
    long long seconds = std::llround(static_cast<double>(size) / 2320.0);
    std::string ss = std::to_string(seconds % 60);
    if (ss.size() < 2) ss = "0" + ss;
    return std::to_string(seconds / 60) + ":" + ss;
}

std::string ClipEntryText(const std::string& dateTimeText, uint64_t size, const std::string& name) {
    return dateTimeText + " (" + ClipLengthText(size) + ") " + name;
}

std::string ClipDateTimeText(const FILETIME& written) {
    FILETIME local;
    SYSTEMTIME t;
    if (!FileTimeToLocalFileTime(&written, &local) || !FileTimeToSystemTime(&local, &t)) return "";
    char d[64] = {}, h[64] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &t, nullptr, d, sizeof d);
    // Without seconds in any regional format (cutting characters off the
    // end would cut into an AM/PM marker).
    GetTimeFormatA(LOCALE_USER_DEFAULT, TIME_NOSECONDS, &t, nullptr, h, sizeof h);
    return std::string(d) + " " + h;
}

std::string ClipEntryPath(const std::string& folder, const std::string& entry) {
    size_t paren = entry.find(')');
    if (paren == std::string::npos) return folder + "\\";
    return folder + "\\" + TrimBlanks(entry.substr(paren + 1));
}

namespace {

// The place after the open dictation's (by file name, case ignored),
// wrapping; the first without one; -1 for no entries.
template <class NameAt>
int NextAfter(size_t count, const std::string& openDictation, NameAt nameAt) {
    if (count == 0) return -1;
    if (openDictation.empty()) return 0;
    const std::string name = FileNameOf(openDictation);
    for (size_t i = 0; i < count; ++i) {
        if (EqualsNoCase(nameAt(i), name)) return static_cast<int>((i + 1) % count);
    }
    return 0;
}

}  // namespace

int NextClipIndex(const std::vector<std::string>& entries, const std::string& openDictation) {
    // An entry names its file without the folder.
    return NextAfter(entries.size(), openDictation,
                     [&](size_t i) { return FileNameOf(ClipEntryPath("", entries[i])); });
}

int NextClipIndex(const std::vector<ClipFile>& files, const std::string& openDictation) {
    return NextAfter(files.size(), openDictation, [&](size_t i) -> const std::string& { return files[i].name; });
}

std::string KuerzelValue(const std::string& text) { return text.empty() ? "VLPC" : text; }

std::string KuerzelText(const std::string& typed) {
    std::string out;
    for (unsigned char c : typed) {
        if (c < 32 || std::strchr("\\/:*?\"<>|", c)) continue;
        out += static_cast<char>(c);
    }
    return out;
}

int DeleteClips(const std::vector<std::string>& paths, const std::string& openDictation) {
    int deleted = 0;
    for (const std::string& path : paths) {
        if (!openDictation.empty() && EqualsNoCase(path, openDictation)) continue;
        if (!EndsWithNoCase(path, ".wav") || !DeleteFileA(path.c_str())) continue;
        ++deleted;
        for (const char* ext : {".bmp", ".avi"}) {
            std::string side = SideFilePath(path, ext);
            if (FileExists(side)) DeleteFileA(side.c_str());
        }
    }
    return deleted;
}

}  // namespace vlpc
