// Files of a test's own folders.
#pragma once

#include <windows.h>

#include <string>

namespace vltest {

// Deletes the files directly in folder (not its subfolders).
inline void ClearFolder(const std::string& folder) {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((folder + "\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return;
    do DeleteFileA((folder + "\\" + fd.cFileName).c_str());
    while (FindNextFileA(h, &fd));
    FindClose(h);
}

}  // namespace vltest
