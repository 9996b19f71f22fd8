#include "soundkernel/libshared/uLibraryLoader.h"

#include <cstring>
#include <string>

namespace vl {

namespace {

HMODULE LoadFromFolder(const std::string& folder, const char* name) {
    if (folder.empty()) return nullptr;
    const std::string path = folder + "\\" + name;
    // The library's own folder serves its dependencies, as beside a program.
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) return {};
    const char* cut = std::strrchr(path, '\\');
    return cut ? std::string(path, static_cast<size_t>(cut - path)) : std::string();
}

std::string SystemFolder() {
    char path[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryA(path, sizeof path);
    return n == 0 || n >= sizeof path ? std::string() : std::string(path);
}

}  // namespace

HMODULE LoadLibraryFromTrustedFolders(const char* name) {
    if (HMODULE h = LoadFromFolder(ProgramFolder(), name)) return h;
    return LoadFromFolder(SystemFolder(), name);
}

HMODULE LoadLibraryByName(const char* nameOrPath) {
    if (!nameOrPath || !*nameOrPath) return nullptr;
    if (std::strpbrk(nameOrPath, "\\/:")) return LoadLibraryA(nameOrPath);
    HMODULE h = LoadLibraryExA(nameOrPath, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // A system without the restricted search order refuses the flag; its
    // plain search would look in the current folder, so the two trusted
    // folders are asked by full path instead.
    if (!h && GetLastError() == ERROR_INVALID_PARAMETER) h = LoadLibraryFromTrustedFolders(nameOrPath);
    return h;
}

}  // namespace vl
