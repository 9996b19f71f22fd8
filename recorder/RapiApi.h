// The Remote API of Windows CE devices as the phone transfer uses it: the
// record layouts of the library's calls and the library itself, loaded by
// name at first use (rapi.dll, which the phone's synchronisation software
// installs). A missing library or export reads as "no device".
#pragma once

#include <windows.h>

#include <string>

namespace vlpc {

struct RapiInit {
    DWORD cbSize;       // 12
    HANDLE heRapiInit;  // signalled by the library when the device answers
    HRESULT hrRapiInit;
};

struct CeFindData {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};

class RapiLibrary {
public:
    using InitEx = HRESULT(WINAPI*)(RapiInit*);
    using Uninit = HRESULT(WINAPI*)();
    using FindFirst = HANDLE(WINAPI*)(LPCWSTR, CeFindData*);
    using FindNext = BOOL(WINAPI*)(HANDLE, CeFindData*);
    using FindClose = BOOL(WINAPI*)(HANDLE);
    using CreateFile = HANDLE(WINAPI*)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
    using ReadFile = BOOL(WINAPI*)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
    using CloseHandle = BOOL(WINAPI*)(HANDLE);
    using DeleteFile = BOOL(WINAPI*)(LPCWSTR);
    using GetLastError = DWORD(WINAPI*)();

    // The library of the given name or full path; bound at the first Bind.
    explicit RapiLibrary(std::string name = "rapi.dll") : name_(std::move(name)) {}
    ~RapiLibrary();
    RapiLibrary(const RapiLibrary&) = delete;
    RapiLibrary& operator=(const RapiLibrary&) = delete;

    // True when the library and every export used are there.
    bool Bind();

    InitEx CeRapiInitEx = nullptr;
    Uninit CeRapiUninit = nullptr;
    FindFirst CeFindFirstFile = nullptr;
    FindNext CeFindNextFile = nullptr;
    FindClose CeFindClose = nullptr;
    CreateFile CeCreateFile = nullptr;
    ReadFile CeReadFile = nullptr;
    CloseHandle CeCloseHandle = nullptr;
    DeleteFile CeDeleteFile = nullptr;
    GetLastError CeGetLastError = nullptr;

private:
    std::string name_;
    HMODULE module_ = nullptr;
    bool tried_ = false;
};

// Device paths cross the library as UTF-16; the recorder's texts are ANSI.
inline std::wstring ToDeviceText(const std::string& s) {
    if (s.empty()) return L"";
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

inline std::string FromDeviceText(const WCHAR* s) {
    int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return "";
    std::string a(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, s, -1, a.data(), n, nullptr, nullptr);
    a.resize(size_t(n - 1));
    return a;
}


}  // namespace vlpc
