/*
 * Work files are created beside their target under a name the system picks, then either moved into
 * place or deleted. TWorkFile::path_ is the only state: it is non-empty exactly while a work file
 * is owned, so the destructor's Discard removes it unless a move succeeded first. SameFile
 * compares paths first and then file identity.
 */
#include "soundkernel/libshared/uWorkFile.h"

#include <windows.h>

namespace vl {

std::string FolderOf(const std::string& path) {
    // The colon counts too, so "C:b.wav" gives "C:". For "C:\a\b.wav" the cut is at 4, giving
    // "C:\a\".
    size_t cut = path.find_last_of("\\/:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

namespace {

std::string FullPath(const std::string& p) {
    char buf[MAX_PATH * 2];
    DWORD n = GetFullPathNameA(p.c_str(), sizeof buf, buf, nullptr);
    // When the call fails, or needs more than the 2 * MAX_PATH buffer (n is then the size it
    // needs), the path is returned as given.
    return (n == 0 || n >= sizeof buf) ? p : std::string(buf, n);
}

bool FileIdOf(const std::string& p, BY_HANDLE_FILE_INFORMATION& info) {
    // Opening with no access rights and full sharing still works on files others hold open, and
    // backup semantics lets a folder be opened too.
    HANDLE h = CreateFileA(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BOOL ok = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return ok != FALSE;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
    // The text comparison also covers files that do not exist. The file-index check below catches
    // other spellings of an existing file and fails when either file is missing.
    if (lstrcmpiA(FullPath(a).c_str(), FullPath(b).c_str()) == 0) return true;
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    if (!FileIdOf(a, ia) || !FileIdOf(b, ib)) return false;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

bool TWorkFile::CreateBeside(const std::string& nearPath) {
    // Discarding first means a second call does not orphan the earlier work file.
    Discard();
    std::string folder = FolderOf(FullPath(nearPath));
    if (folder.empty()) folder = ".\\";
    char buf[MAX_PATH];
    // "~vl" prefix and ".tmp": the system picks a number no existing file has
    // and creates the file, so two calls never share one.
    if (GetTempFileNameA(folder.c_str(), "~vl", 0, buf) == 0) return false;
    path_ = buf;
    return true;
}

bool TWorkFile::MoveOnto(const std::string& target) {
    if (path_.empty()) return false;
    // path_ is cleared only after a successful move, so a failed move leaves the work file owned
    // and removed later.
    if (!MoveFileExA(path_.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return false;
    path_.clear();
    return true;
}

bool TWorkFile::MoveToNew(const std::string& target) {
    if (path_.empty()) return false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails if target exists, which is what keeps an
    // existing file.
    if (!MoveFileExA(path_.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) return false;
    path_.clear();
    return true;
}

void TWorkFile::Discard() {
    if (path_.empty()) return;
    DeleteFileA(path_.c_str());
    path_.clear();
}

}  // namespace vl
