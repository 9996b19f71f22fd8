// A stand-in for the phone's Remote API library (rapi.dll, same exports) in
// the tests: "\Storage Card" of the scripted device is a folder of the test,
// and the script decides whether a device answers, where a read fails and
// whether the device goes away mid-transfer. Device calls outside a session
// fail as they do when no phone is connected.
#include "recorder/RapiApi.h"

#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace {

using vlpc::CeFindData;
using vlpc::RapiInit;

struct ReadFault {
    DWORD offset = 0;
    DWORD error = 0;
    bool goAway = false;
};
struct Times {
    FILETIME creation, lastWrite;
};

std::string g_card;          // host folder behind "\Storage Card"
int g_device = 0;            // 0 answers, 1 never answers, 2 refuses
bool g_gone = false;         // went away mid-transfer
int g_sessions = 0;
DWORD g_lastError = 0;
std::vector<HANDLE> g_events;
std::map<std::string, ReadFault> g_faults;  // by lower-case file name
std::map<std::string, Times> g_times;
std::vector<DWORD> g_readSizes;
std::map<std::string, DWORD> g_statedSizes;  // sizes the device states instead of the real ones
std::string g_watched;                       // a host folder looked at before every read
std::vector<DWORD> g_watchedBytes;           // the bytes of its files then
struct DeviceFile {
    std::string name;
    DWORD offset = 0;
};
std::map<HANDLE, DeviceFile> g_open;

const wchar_t kCard[] = L"\\Storage Card\\";

std::string Lower(std::string s) {
    CharLowerBuffA(s.data(), DWORD(s.size()));
    return s;
}

DWORD BytesIn(const std::string& folder) {
    DWORD total = 0;
    WIN32_FIND_DATAA d;
    HANDLE f = FindFirstFileA((folder + "\\*").c_str(), &d);
    if (f == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) total += d.nFileSizeLow;
    } while (FindNextFileA(f, &d));
    FindClose(f);
    return total;
}

bool Connected() {
    if (g_sessions > 0 && g_device == 0 && !g_gone) return true;
    g_lastError = ERROR_DEVICE_NOT_CONNECTED;
    return false;
}

// The host path behind a device path on the card, or "".
std::string HostPath(LPCWSTR device) {
    std::wstring d = device ? device : L"";
    size_t n = wcslen(kCard);
    if (d.size() <= n || _wcsnicmp(d.c_str(), kCard, n) != 0) return "";
    std::string rest = vlpc::FromDeviceText(d.c_str() + n);
    if (rest.find('\\') != std::string::npos || rest.find('/') != std::string::npos) return "";
    return g_card + "\\" + rest;
}

bool ToDevice(const WIN32_FIND_DATAA& h, CeFindData* out) {
    *out = CeFindData{};
    out->dwFileAttributes = h.dwFileAttributes;
    out->ftCreationTime = h.ftCreationTime;
    out->ftLastAccessTime = h.ftLastAccessTime;
    out->ftLastWriteTime = h.ftLastWriteTime;
    out->nFileSizeHigh = h.nFileSizeHigh;
    out->nFileSizeLow = h.nFileSizeLow;
    auto stated = g_statedSizes.find(Lower(h.cFileName));
    if (stated != g_statedSizes.end()) {
        out->nFileSizeHigh = 0;
        out->nFileSizeLow = stated->second;
    }
    auto t = g_times.find(Lower(h.cFileName));
    if (t != g_times.end()) {
        out->ftCreationTime = t->second.creation;
        out->ftLastWriteTime = t->second.lastWrite;
    }
    std::wstring w = vlpc::ToDeviceText(h.cFileName);
    wcsncpy(out->cFileName, w.c_str(), MAX_PATH - 1);
    return true;
}

}  // namespace

extern "C" {

HRESULT WINAPI CeRapiInitEx(RapiInit* init) {
    if (!init || init->cbSize != sizeof(RapiInit)) return E_INVALIDARG;
    ++g_sessions;
    init->heRapiInit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    g_events.push_back(init->heRapiInit);
    init->hrRapiInit = g_device == 2 ? E_FAIL : S_OK;
    if (g_device != 1) SetEvent(init->heRapiInit);
    return S_OK;
}

HRESULT WINAPI CeRapiUninit() {
    if (g_sessions == 0) return E_FAIL;
    if (--g_sessions == 0) {
        for (HANDLE e : g_events) CloseHandle(e);
        g_events.clear();
    }
    return S_OK;
}

HANDLE WINAPI CeFindFirstFile(LPCWSTR pattern, CeFindData* data) {
    if (!Connected()) return INVALID_HANDLE_VALUE;
    std::string host = HostPath(pattern);
    WIN32_FIND_DATAA h;
    HANDLE f = host.empty() ? INVALID_HANDLE_VALUE : FindFirstFileA(host.c_str(), &h);
    if (f == INVALID_HANDLE_VALUE) {
        g_lastError = ERROR_NO_MORE_FILES;
        return INVALID_HANDLE_VALUE;
    }
    ToDevice(h, data);
    return f;
}

BOOL WINAPI CeFindNextFile(HANDLE find, CeFindData* data) {
    if (!Connected()) return FALSE;
    WIN32_FIND_DATAA h;
    if (!FindNextFileA(find, &h)) {
        g_lastError = ERROR_NO_MORE_FILES;
        return FALSE;
    }
    return ToDevice(h, data);
}

BOOL WINAPI CeFindClose(HANDLE find) { return FindClose(find); }

HANDLE WINAPI CeCreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES, DWORD creation,
                           DWORD attributes, HANDLE) {
    if (!Connected()) return INVALID_HANDLE_VALUE;
    std::string host = HostPath(name);
    if (host.empty() || access != GENERIC_READ || creation != OPEN_EXISTING) {
        g_lastError = ERROR_ACCESS_DENIED;
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = CreateFileA(host.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, attributes, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        g_lastError = GetLastError();
        return h;
    }
    size_t slash = host.find_last_of('\\');
    g_open[h] = {Lower(host.substr(slash + 1)), 0};
    return h;
}

BOOL WINAPI CeReadFile(HANDLE h, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED) {
    if (read) *read = 0;
    if (!g_watched.empty()) g_watchedBytes.push_back(BytesIn(g_watched));
    if (!Connected()) return FALSE;
    auto it = g_open.find(h);
    if (it == g_open.end()) {
        g_lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    DeviceFile& f = it->second;
    auto fault = g_faults.find(f.name);
    DWORD want = size;
    if (fault != g_faults.end()) {
        if (f.offset >= fault->second.offset) {
            g_lastError = fault->second.error;
            if (fault->second.goAway) g_gone = true;
            return FALSE;
        }
        want = std::min<DWORD>(size, fault->second.offset - f.offset);
    }
    DWORD got = 0;
    if (!ReadFile(h, buffer, want, &got, nullptr)) {
        g_lastError = GetLastError();
        return FALSE;
    }
    f.offset += got;
    if (got) g_readSizes.push_back(got);
    if (read) *read = got;
    return TRUE;
}

BOOL WINAPI CeCloseHandle(HANDLE h) {
    g_open.erase(h);
    return CloseHandle(h);
}

BOOL WINAPI CeDeleteFile(LPCWSTR name) {
    if (!Connected()) return FALSE;
    std::string host = HostPath(name);
    if (host.empty()) {
        g_lastError = ERROR_FILE_NOT_FOUND;
        return FALSE;
    }
    for (const auto& [h, f] : g_open)
        if (f.name == Lower(host.substr(host.find_last_of('\\') + 1))) {
            g_lastError = ERROR_SHARING_VIOLATION;  // open files stay, as on the device
            return FALSE;
        }
    if (!DeleteFileA(host.c_str())) {
        g_lastError = GetLastError();
        return FALSE;
    }
    return TRUE;
}

DWORD WINAPI CeGetLastError() { return g_lastError; }

// ---- script

void WINAPI FakeRapi_Reset(const char* hostFolder) {
    g_card = hostFolder ? hostFolder : "";
    g_device = 0;
    g_gone = false;
    g_lastError = 0;
    g_faults.clear();
    g_times.clear();
    g_readSizes.clear();
    g_statedSizes.clear();
    g_watched.clear();
    g_watchedBytes.clear();
}

// The device states this size for the named file, whatever it holds.
void WINAPI FakeRapi_StateSize(const char* name, DWORD size) { g_statedSizes[Lower(name)] = size; }

// Before every read the bytes of the files in this host folder are noted.
void WINAPI FakeRapi_WatchFolder(const char* folder) { g_watched = folder ? folder : ""; }

int WINAPI FakeRapi_WatchedBytes(DWORD* out, int max) {
    int n = 0;
    for (DWORD b : g_watchedBytes)
        if (n < max) out[n++] = b;
    return int(g_watchedBytes.size());
}

// 0 answers, 1 never answers, 2 answers with a refusal.
void WINAPI FakeRapi_SetDevice(int mode) { g_device = mode; }

// Reading the named file fails once offset bytes are read; goAway: the
// device is gone from then on.
void WINAPI FakeRapi_FailReadAt(const char* name, DWORD offset, DWORD error, int goAway) {
    g_faults[Lower(name)] = {offset, error, goAway != 0};
}

void WINAPI FakeRapi_SetTimes(const char* name, const FILETIME* creation, const FILETIME* lastWrite) {
    g_times[Lower(name)] = {*creation, *lastWrite};
}

int WINAPI FakeRapi_Sessions() { return g_sessions; }

// The sizes of the reads that returned bytes since the reset.
int WINAPI FakeRapi_ReadSizes(DWORD* out, int max) {
    int n = 0;
    for (DWORD s : g_readSizes)
        if (n < max) out[n++] = s;
    return int(g_readSizes.size());
}

}  // extern "C"
