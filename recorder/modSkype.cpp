/*
 * Keeps the id and program file name of one Skype process in file-local state. StartSkype sets
 * them from the process it creates, FindProcessByPath from the process it finds, and StopSkype
 * reads them to end that process only while its program name still matches. Around this sit
 * process checks, the registry lookup of Skype's path, and detection of the handset library file
 * and of a connected handset through its COM driver.
 */
#include "recorder/modSkype.h"

#include "recorder/ApiSupport.h"
#include "recorder/USBPhoneApi.h"
#include "recorder/modHelper.h"
#include "recorder/modRegistry.h"
#include "recorder/modText.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <vector>

namespace vlpc {

namespace {

DWORD g_skypePid = 0;
std::string g_skypeExe;  // program file name of that process
std::function<void(const std::string&)> g_message;

// A pid of 0 clears the name. Otherwise only the file-name part of exe is kept, which is what
// StopSkype compares.
void Remember(DWORD pid, const std::string& exe) {
    g_skypePid = pid;
    g_skypeExe = pid ? FileNameOf(exe) : "";
}

}  // namespace

DWORD SkypeProcessId() { return g_skypePid; }

bool IsProcessAlive(DWORD processId) {
    HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, processId);
    // OpenProcess fails for an ended process and for one without access; both read as not alive.
    if (!h) return false;
    DWORD code = 0;
    bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return alive;
}

void KillProcess(DWORD processId) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    if (!h) return;
    TerminateProcess(h, 1);
    CloseHandle(h);
}

std::string SkypeProgramPath() {
    for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        std::string path = TrimBlanks(GetRegString(root, kSkypeKey, kSkypeValue));
        // A path that is empty after trimming, missing, or names a folder moves the search on to
        // the next root.
        DWORD a = path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
        if (a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY)) return path;
    }
    return "";
}

void SetSkypeMessage(std::function<void(const std::string&)> show) { g_message = std::move(show); }

bool StartSkype() {
    std::string path = SkypeProgramPath();
    if (path.empty()) {
        const std::string text = "Es konnte keine Skype-Installation gefunden werden!";
        if (g_message)
            g_message(text);
        else
            MessageBoxA(GetActiveWindow(), text.c_str(), "Skype", MB_ICONEXCLAMATION);
        return false;
    }
    // The program is named on its own; its command line is only its quoted path.
    std::string commandLine = "\"" + path + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        FolderOf(path).c_str(), &si, &pi))
        return false;
    // The working folder is the program's own folder. Both handles are closed at once, as only the
    // process id is kept.
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    Remember(pi.dwProcessId, path);
    return true;
}

void StopSkype() {
    // A process id can be used again by another program: it must still be Skype's.
    if (g_skypePid && IsProcessAlive(g_skypePid) && EqualsNoCase(ProcessExeName(g_skypePid), g_skypeExe))
        KillProcess(g_skypePid);
}

std::string USBPhoneLibraryPath() { return GetProgramFilesFolder() + "\\PDT\\USB Phone API\\USBPhone.dll"; }

bool IsUSBPhoneApiInstalled() { return FileExists(USBPhoneLibraryPath()); }

bool IsUSBPhoneConnected() {
    CLSID clsid;
    std::wstring progId(kUSBPhoneProgId, kUSBPhoneProgId + strlen(kUSBPhoneProgId));
    if (FAILED(CLSIDFromProgID(progId.c_str(), &clsid))) return false;
    // The calling thread needs COM initialized; otherwise creation fails and the result is false.
    IUSBPhoneDriver* root = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUSBPhoneDriver,
                                reinterpret_cast<void**>(&root))))
        return false;
    long count = 0;
    IUSBPhoneDevices* devices = nullptr;
    // A failed query or a missing collection leaves count at 0, so the result is false.
    if (SUCCEEDED(root->get_Devices(&devices)) && devices) {
        devices->get_Count(&count);
        devices->Release();
    }
    root->Release();
    return count > 0;
}

bool IsWindowsNT() {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    // True only on the NT platform with a major version below 5.
    return GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_NT && v.dwMajorVersion < 5;
}

HWND FindWindowOfProcess(DWORD processId) {
    // Walks the top-level windows in Z order from the first one. The first window of that process
    // without a parent wins, and nullptr comes back when there is none.
    for (HWND w = FindWindowA(nullptr, nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == processId && !GetParent(w)) return w;
    }
    return nullptr;
}

DWORD FindProcessByModules(const std::string& exeName) {
    std::vector<DWORD> ids(4);
    DWORD bytes = 0;
    for (;;) {
        if (!EnumProcesses(ids.data(), DWORD(ids.size() * sizeof(DWORD)), &bytes)) return 0;
        // EnumProcesses reports no overflow, so a buffer filled to the last byte may have been too
        // small; it is doubled and the call repeated. With 50 processes, 4, 8, 16 and 32 slots
        // come back full, 64 slots return 200 bytes and the loop ends.
        if (bytes < ids.size() * sizeof(DWORD)) break;
        ids.resize(ids.size() * 2);
    }
    ids.resize(bytes / sizeof(DWORD));
    for (DWORD pid : ids) {
        HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
        if (!h) continue;
        HMODULE modules[200];
        DWORD needed = 0;
        char path[MAX_PATH] = {};
        // modules[0] is the main module, whose path gives the program's file name. Processes that
        // cannot be opened or read are skipped.
        bool match = EnumProcessModules(h, modules, sizeof modules, &needed) && needed &&
                     GetModuleFileNameExA(h, modules[0], path, sizeof path) &&
                     EqualsNoCase(FileNameOf(path), exeName);
        CloseHandle(h);
        if (match) return pid;
    }
    return 0;
}

DWORD FindProcessByPath(const std::string& exeName, bool wantProcessId) {
    DWORD found = 0;
    if (IsWindowsNT()) {
        found = FindProcessByModules(exeName);
    } else {
        HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
        if (snap != INVALID_HANDLE_VALUE) {
            PROCESSENTRY32 pe{};
            pe.dwSize = sizeof pe;
            for (BOOL ok = Process32First(snap, &pe); ok && !found; ok = Process32Next(snap, &pe))
                if (EqualsNoCase(FileNameOf(pe.szExeFile), exeName)) found = pe.th32ProcessID;
            CloseHandle(snap);
        }
    }
    // Stored even when nothing was found, which clears the remembered process.
    Remember(found, exeName);
    if (wantProcessId || !found) return found;
    return static_cast<DWORD>(reinterpret_cast<UINT_PTR>(FindWindowOfProcess(found)));
}

}  // namespace vlpc
