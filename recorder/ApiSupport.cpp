/*
 * Wraps Win32 calls for the recorder and holds the program-wide flags for language and pointer
 * tracking. WindowsVersionCode and LanguageFromSettings are pure rules; GetWindowsVersionCode and
 * DetectLanguage feed them values from GetVersionExA and from the user's regional registry key.
 * Every previous-instance function goes through FindPrevInstanceWindow, which enumerates top-level
 * windows with EnumPrev and matches class, process and executable name. TrackMouseToControl reads
 * the three tracking flags, which other code sets.
 */
#include "recorder/ApiSupport.h"

#include "recorder/modIni.h"
#include "recorder/modRegistry.h"
#include "recorder/modText.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdlib>

namespace vlpc {

// Written by DetectLanguage and read by IsGerman.
int LanguageFlag = kLangEnglish;
bool MouseTracking = true;
bool DragOutRunning = false;
bool KeypadFocus = false;

int WindowsVersionCode(bool nt, DWORD major, DWORD minor, const std::string& servicePack) {
    // A major version below 5 with minor 0 covers both 95 (4.0 on 9x) and NT 4.0, before the
    // platform is checked.
    if (major < 5 && minor == 0) return 1;
    if (!nt) {
        if (minor == 10) {
            std::string sp = TrimBlanks(TrimAtNull(servicePack));
            // On 9x 4.10 the service-pack text decides: a first non-blank letter A, as in " A ",
            // gives 2, and anything else gives 1.
            return (!sp.empty() && UpperCase(sp.substr(0, 1)) == "A") ? 2 : 1;
        }
        if (minor == 90) return 20;
        return 0;
    }
    // NT 5.0 gives 4; any later NT version, such as 5.1 or 6.1, gives 5.
    if (major >= 5) return minor == 0 ? 4 : 5;
    return 3;
}

int GetWindowsVersionCode() {
    OSVERSIONINFOA vi{};
    vi.dwOSVersionInfoSize = sizeof vi;  // the 148-byte record
    if (!GetVersionExA(&vi)) return 0;
    // The whole szCSDVersion array is passed; WindowsVersionCode cuts it at its first null.
    return WindowsVersionCode(vi.dwPlatformId == VER_PLATFORM_WIN32_NT, vi.dwMajorVersion, vi.dwMinorVersion,
                              std::string(vi.szCSDVersion, sizeof vi.szCSDVersion));
}

int LanguageFromSettings(const std::string& sLanguage, const std::string& locale, int current) {
    int flag = current;
    if (!sLanguage.empty()) {
        // An sLanguage containing DEU, case ignored, decides German at once, without looking at
        // the locale.
        if (Contains(UpperCase(sLanguage), "DEU")) return kLangGerman;
    } else {
        flag = kLangEnglish;
    }
    if (!locale.empty()) {
        unsigned long lcid = std::strtoul(TrimBlanks(locale).c_str(), nullptr, 16);
        // The locale is read as hexadecimal and its low 10 bits are the primary language, so 0C07
        // & 0x3FF = 7 is German while 040F & 0x3FF = 0xF is not. A locale that is neither German
        // nor empty keeps the flag from the sLanguage step.
        if ((lcid & 0x3FF) == 0x07) flag = kLangGerman;  // LANG_GERMAN, any sublanguage
    } else {
        // An empty locale always ends in English, even when the flag was German before.
        flag = kLangEnglish;
    }
    return flag;
}

void DetectLanguage() {
    const char* intl = "Control Panel\\International";
    LanguageFlag = LanguageFromSettings(GetRegString(HKEY_CURRENT_USER, intl, "sLanguage"),
                                        GetRegString(HKEY_CURRENT_USER, intl, "Locale"), LanguageFlag);
}

std::string ProcessExeName(DWORD pid) {
    std::string name;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snap == INVALID_HANDLE_VALUE) return name;
    PROCESSENTRY32 pe{};
    pe.dwSize = sizeof pe;
    // Only the first process entry with the pid is used; the snapshot is closed after the loop
    // whether or not one was found.
    for (BOOL ok = Process32First(snap, &pe); ok; ok = Process32Next(snap, &pe)) {
        if (pe.th32ProcessID == pid) {
            name = FileNameOf(pe.szExeFile);
            break;
        }
    }
    CloseHandle(snap);
    return name;
}

std::string ProgramPath() {
    char buf[MAX_PATH * 2] = {};
    DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
    // n counts the characters without the terminator, so the string holds no trailing null; a
    // failed call gives an empty path.
    return std::string(buf, n);
}

std::string ProgramFolder() { return FolderOf(ProgramPath()); }

namespace {
struct PrevSearch {
    const char* cls;
    DWORD ownPid;
    std::string ownExe;
    HWND found;
};

BOOL CALLBACK EnumPrev(HWND w, LPARAM lp) {
    auto* s = reinterpret_cast<PrevSearch*>(lp);
    char cls[256] = {};
    int n = GetClassNameA(w, cls, sizeof cls);
    // Only an exact class-name match counts, with case kept.
    if (n <= 0 || std::string(cls, n) != s->cls) return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    // Windows of this process, and windows whose process id cannot be read, are skipped.
    if (pid == 0 || pid == s->ownPid) return TRUE;
    // The executable names are compared without folders and with case ignored, so a copy of the
    // program in another folder still matches.
    if (!EqualsNoCase(ProcessExeName(pid), s->ownExe)) return TRUE;
    s->found = w;
    // FALSE ends the enumeration at the first match.
    return FALSE;
}
}  // namespace

HWND FindPrevInstanceWindow(const char* className) {
    PrevSearch s{className, GetCurrentProcessId(), FileNameOf(ProgramPath()), nullptr};
    EnumWindows(EnumPrev, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

bool PrevInstanceExists() { return FindPrevInstanceWindow() != nullptr; }

void ActivatePrevInstance() {
    HWND w = FindPrevInstanceWindow();
    if (!w) return;
    if (IsIconic(w)) OpenIcon(w);
    SetForegroundWindow(w);
}

void ClosePrevInstance() {
    HWND w = FindPrevInstanceWindow();
    if (!w) return;
    DWORD_PTR r = 0;
    // The reply value is not used; the call returns after 5 seconds, or early if the window is
    // hung.
    SendMessageTimeoutA(w, WM_CLOSE, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
}

bool ShellOpen(const std::string& file, const std::string& verb, const std::string& parameters,
               const std::string& folder) {
    auto r = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, verb.empty() ? nullptr : verb.c_str(), file.c_str(),
                                                     parameters.empty() ? nullptr : parameters.c_str(),
                                                     folder.empty() ? nullptr : folder.c_str(), SW_SHOWNOACTIVATE));
    // ShellExecuteA reports success with a value above 32.
    if (r >= 33) return true;
    // After a failed open, an address beginning with http: (case ignored) is handed to
    // iexplore.exe; the function still returns false.
    if (LowerCase(file.substr(0, 5)) == "http:") {
        // The address goes to the browser as one quoted argument, never as a command.
        std::string arg = "\"" + file + "\"";
        if (file.find('"') == std::string::npos)
            ShellExecuteA(nullptr, "open", "iexplore.exe", arg.c_str(), nullptr, SW_SHOWNORMAL);
    }
    return false;
}

std::string GetTopWindowClassName(HWND wnd) {
    if (!IsWindow(wnd)) return "";
    // Climbs through GetParent until it returns null, so wnd ends as the topmost window on that
    // chain.
    for (HWND p = GetParent(wnd); p; p = GetParent(wnd)) wnd = p;
    char buf[256] = {};
    int n = GetClassNameA(wnd, buf, 255);
    return std::string(buf, n > 0 ? n : 0);
}

std::string GetSpecialFolder(int folderId, int flags) {
    char buf[MAX_PATH + 1] = {};
    if (FAILED(SHGetFolderPathA(nullptr, folderId | flags, reinterpret_cast<HANDLE>(-1), 0, buf))) {
        // A token of -1 means the default user on old systems; Wine wants none.
        if (FAILED(SHGetFolderPathA(nullptr, folderId | flags, nullptr, 0, buf))) return "";
    }
    return CutAtNull(buf);
}

std::string SystemLibraryPath(const std::string& nameOrPath) {
    // A backslash, slash or colon anywhere marks a path, so C:rapi.dll and .\rapi.dll come back
    // unchanged.
    if (nameOrPath.find_first_of("\\/:") != std::string::npos) return nameOrPath;
    char system[MAX_PATH] = {};
    UINT n = GetSystemDirectoryA(system, sizeof system);
    // A result equal to or larger than the buffer means the folder did not fit; the bare name is
    // then returned.
    if (n == 0 || n >= sizeof system) return nameOrPath;
    return std::string(system) + "\\" + nameOrPath;
}

void AddToolTip(HWND tooltip, HWND owner, HWND control, const std::string& text) {
    if (!tooltip) return;
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    // With TTF_IDISHWND, uId holds the control's handle, and with TTF_SUBCLASS the tooltip watches
    // the control's mouse messages itself.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = owner;
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    ti.lpszText = const_cast<char*>(text.c_str());
    SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

std::string GetProgramFilesFolder() { return GetSpecialFolder(CSIDL_PROGRAM_FILES); }

void MoveMouseToControl(HWND control) {
    RECT r;
    if (!control || !GetWindowRect(control, &r)) return;
    // Aims at the centre in screen coordinates: a rectangle from 100 to 300 across gives x = 200.
    SetCursorPos(r.left + (r.right - r.left) / 2, r.top + (r.bottom - r.top) / 2);
}

void TrackMouseToControl(HWND control) {
    if (DragOutRunning || !MouseTracking || !control) return;
    MoveMouseToControl(control);
    // KeypadFocus acts once: when it is set, SetFocus is skipped a single time and the flag is
    // cleared.
    if (KeypadFocus)
        KeypadFocus = false;
    else
        SetFocus(control);
}

void ShowFirstSteps() {
    ShellOpen(IsGerman() ? "http://www.verolan.com/erste-schritte.html" : "http://www.verolan.com/first-steps.html",
              "Open");
    // The key is written after the open is attempted, whether or not ShellOpen succeeded.
    WriteKey(ini::FSTEPS, "1");
}

std::string WindowText(HWND w) {
    if (!w) return "";
    int n = GetWindowTextLengthA(w);
    // One extra byte for the terminator GetWindowTextA writes; the string is then cut to the count
    // actually copied, which may be smaller if the text changed between the two calls.
    std::string s(static_cast<size_t>(n) + 1, '\0');
    n = GetWindowTextA(w, s.data(), n + 1);
    s.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return s;
}

bool RegisterWindowClassOnce(HINSTANCE inst, const char* name, WNDPROC proc, HBRUSH background) {
    WNDCLASSA wc{};
    // A class already registered under that name is kept as it is, even with another procedure or
    // brush, and counts as success.
    if (GetClassInfoA(inst, name, &wc)) return true;
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

}  // namespace vlpc
