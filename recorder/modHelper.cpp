/*
 * Wraps Windows drive, find and path calls for the recorder. GetDrivesByType filters the roots
 * GetDrivesOfType lists, dropping the letters a and b and any drive whose listing through DirSafe
 * finds nothing. DirSafe turns off the system's error box around FindFirstFileA, so probing a
 * drive without media fails quietly. FolderExists runs NormalizeFolderPath and then probes the
 * folder the same way, so a folder counts only when a listing of it returns some entry.
 */
#include "recorder/modHelper.h"

#include "recorder/ApiSupport.h"
#include "recorder/modText.h"

#include <shellapi.h>

namespace vlpc {

std::vector<std::string> GetDrivesOfType(UINT driveType) {
    std::vector<std::string> roots;
    char buf[1024] = {};
    // The size passed leaves one byte for the closing terminator; a result of at least the buffer
    // size means the list did not fit, and an empty list is returned rather than a cut one.
    DWORD n = GetLogicalDriveStringsA(sizeof buf - 1, buf);
    if (n == 0 || n >= sizeof buf) return roots;
    // The buffer holds zero-terminated roots back to back, ended by an empty string, so the walk
    // stops at the double terminator.
    for (const char* p = buf; *p; p += lstrlenA(p) + 1)
        if (GetDriveTypeA(p) == driveType) roots.emplace_back(p);
    return roots;
}

std::vector<std::string> GetDrivesByType(UINT driveType) {
    std::vector<std::string> result;
    for (const std::string& root : GetDrivesOfType(driveType)) {
        std::string letter = LowerCase(root.substr(0, 1));
        // Lower-casing the letter skips both "A:\" and "a:\".
        if (letter == "a" || letter == "b") continue;
        std::string r = root.substr(0, 1) + ":\\";
        // A drive that cannot be listed makes DirSafe return "", so only drives that answer are
        // kept.
        if (!DirSafe(r + "*.*").empty()) result.push_back(r);
    }
    return result;
}

std::vector<std::string> GetRemovableDrives() { return GetDrivesByType(DRIVE_REMOVABLE); }

std::string DirSafe(const std::string& pattern) {
    // The previous mode is put back right after the find, before the handle is even checked, so
    // the change never outlasts this call.
    UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    SetErrorMode(old);
    if (h == INVALID_HANDLE_VALUE) return "";
    FindClose(h);
    return fd.cFileName;
}

bool GetFileFindData(const std::string& path, WIN32_FIND_DATAA& data) {
    // Cleared first so a failed find leaves no earlier data in the caller's record.
    data = WIN32_FIND_DATAA{};
    HANDLE h = FindFirstFileA(path.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return true;
}

std::string GetWindowCaption(HWND wnd) {
    char buf[251] = {};
    // One byte of the buffer stays for the terminator; n is 0 for an empty caption or a failed
    // call, which gives "".
    int n = GetWindowTextA(wnd, buf, 250);
    return std::string(buf, n > 0 ? n : 0);
}

void ShowHelp() {
    std::string help = ProgramFolder() + "\\Verolan_PC.chm";
    ShellExecuteA(nullptr, "open", help.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string NormalizeFolderPath(const std::string& path) {
    std::string p = TrimBlanks(path);
    bool unc = p.size() >= 2 && p[0] == '\\' && p[1] == '\\';
    std::string out = unc ? "\\\\" : "";
    for (size_t i = unc ? 2 : 0; i < p.size(); ++i) {
        if (p[i] == '\\' && !out.empty() && out.back() == '\\' && !(unc && out.size() == 2)) continue;
        out += p[i];
    }
    if (out.size() > 1 && out.back() == '\\' && !(out.size() == 3 && out[1] == ':')) out.pop_back();
    return out;
}

bool FolderExists(const std::string& path) {
    std::string p = NormalizeFolderPath(path);
    if (p.empty()) return false;
    // NormalizeFolderPath removed the trailing backslash (except after a bare drive), so it is
    // added back before the pattern.
    if (p.back() != '\\') p += '\\';
    return !DirSafe(p + "*.*").empty();
}

bool FileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool SamePath(const std::string& a, const std::string& b) {
    char fa[MAX_PATH * 2] = {}, fb[MAX_PATH * 2] = {};
    // Both paths are made full against the current folder, so a relative and an absolute spelling
    // of one path compare equal.
    GetFullPathNameA(a.c_str(), sizeof fa, fa, nullptr);
    GetFullPathNameA(b.c_str(), sizeof fb, fb, nullptr);
    return EqualsNoCase(fa, fb);
}

}  // namespace vlpc
