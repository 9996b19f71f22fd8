// Drive lists, directory and folder tests, find records, window captions, help.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vlpc {

std::vector<std::string> GetDrivesOfType(UINT driveType);  // roots such as "C:\"
// Removable drives but the floppy letters a and b, that answer a listing.
std::vector<std::string> GetRemovableDrives();
std::vector<std::string> GetDrivesByType(UINT driveType);
std::string DirSafe(const std::string& pattern);  // first match; "" on any error
// Find record of path; false when nothing is found.
bool GetFileFindData(const std::string& path, WIN32_FIND_DATAA& data);
std::string GetWindowCaption(HWND wnd);
void ShowHelp();
// The path as FolderExists tests it: trimmed, doubled backslashes single
// (the leading "\\" of a network path stays), no trailing backslash except
// after a bare drive.
std::string NormalizeFolderPath(const std::string& path);
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
// True when both name the same file or folder once made full paths (case ignored).
bool SamePath(const std::string& a, const std::string& b);

}  // namespace vlpc
