#include "recorder/ClipList.h"

#include "recorder/modHelper.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlpc {

bool IsListedClip(const std::string& name, uint64_t size, bool directory) {
    if (directory || size == 0 || name.size() <= 4) return false;
    return EqualsNoCase(std::string_view(name).substr(name.size() - 4), ".wav");
}

void SortClipFiles(std::vector<ClipFile>& files) {
    std::stable_sort(files.begin(), files.end(), [](const ClipFile& a, const ClipFile& b) {
        LONG t = CompareFileTime(&a.written, &b.written);
        if (t != 0) return t < 0;
        return LowerCase(a.name) < LowerCase(b.name);
    });
}

std::vector<ClipFile> ScanClipFolder(const std::string& folder) {
    std::vector<ClipFile> files;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*.wav").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        uint64_t size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
        if (IsListedClip(fd.cFileName, size, (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0))
            files.push_back({fd.cFileName, size, fd.ftLastWriteTime});
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    SortClipFiles(files);
    return files;
}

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

int NextClipIndex(const std::vector<std::string>& entries, const std::string& openDictation) {
    if (entries.empty()) return -1;
    if (openDictation.empty()) return 0;
    // An entry names its file without the folder.
    const std::string name = FileNameOf(openDictation);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (EqualsNoCase(FileNameOf(ClipEntryPath("", entries[i])), name))
            return static_cast<int>((i + 1) % entries.size());
    }
    return 0;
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
