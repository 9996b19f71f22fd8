/*
 * Implements clsApi's settings, launch and send helpers on the Windows API. Settings live in the
 * side's private profile file; the program paths are built from three settings, each defaulted and
 * stored on its first read, and are checked before anything is started. Launches go through a
 * process-wide ProgramStarter, the shell one unless replaced, which either reports a missing file
 * in a message box or opens the file with ShellExecute.
 */
#include "messaging/clsApi.h"

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cctype>

#include "messaging/modGlobal.h"
#include "messaging/modHelper.h"
#include "soundkernel/libshared/uIniFile.h"

namespace vlmsg {

namespace {

class ShellProgramStarter : public ProgramStarter {
public:
    void ShowNotFound(void* owner, const std::string& text, const std::string& title) override {
        MessageBoxA(static_cast<HWND>(owner), text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
    }
    void Open(void* owner, const std::string& program, const std::string& parameters) override {
        ShellExecuteA(static_cast<HWND>(owner), "open", program.c_str(),
                      parameters.empty() ? nullptr : parameters.c_str(), nullptr, SW_SHOWNORMAL);
    }
};

// Default starter; SetProgramStarter falls back to it on null, so currentStarter is never null.
ShellProgramStarter shellStarter;
// Atomic, so swapping and loading the pointer from different threads do not race.
std::atomic<ProgramStarter*> currentStarter{&shellStarter};

}  // namespace

ProgramStarter* SetProgramStarter(ProgramStarter* starter) {
    return currentStarter.exchange(starter ? starter : &shellStarter);
}

std::string OwnModuleFolder() {
    HMODULE self = nullptr;
    // Looking up the address of this function finds the DLL that holds the code, not the host
    // executable; the unchanged refcount means no FreeLibrary is owed.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnModuleFolder), &self);
    char path[MAX_PATH] = {};
    // If the call fails, n is 0 and the folder comes back empty.
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    std::string p(path, n);
    size_t slash = p.find_last_of('\\');
    // For example C:\App\vle.dll gives C:\App, with no trailing backslash.
    return slash == std::string::npos ? std::string() : p.substr(0, slash);
}

std::string clsApi::ReadSetting(const std::string& section, const std::string& key, const std::string& def,
                                bool persist) {
    char buffer[256] = {};
    // The file default is empty, so an absent key and an empty key both fall to def; 255 leaves
    // room for the terminator, and longer values are cut.
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, 255, side_.settingsFile);
    std::string value(buffer);
    if (value.empty()) value = def;
    // A value found in the file is rewritten unchanged; only a defaulted value adds something new.
    if (!value.empty() && persist) WriteSetting(section, key, value);
    return value;
}

bool clsApi::WriteSetting(const std::string& section, const std::string& key, const std::string& value) {
    return vl::WriteIniValue(side_.settingsFile, section, key, value.c_str());
}

void clsApi::StartProgram(void* window, const std::string& program, const std::string& parameters) {
    ProgramStarter* starter = currentStarter.load();
    if (!FileExists(program)) {
        starter->ShowNotFound(window, "File not found: " + program, side_.messageBoxTitle);
        return;
    }
    starter->Open(window, program, parameters);
}

bool clsApi::SendText(uintptr_t window, const std::string& text) {
    HWND target = reinterpret_cast<HWND>(window);
    // Handles come from the settings file as numbers, so they may name a closed or reused window.
    if (!target || !IsWindow(target)) return false;
    char cls[64] = {};
    // The class compare ignores case; if GetClassNameA fails it returns 0, and nothing is sent.
    if (!GetClassNameA(target, cls, sizeof cls) || lstrcmpiA(cls, side_.peerTextBoxClass) != 0) return false;
    DWORD pid = 0;
    GetWindowThreadProcessId(target, &pid);
    if (pid == GetCurrentProcessId()) {
        // In this process the text is passed by address, so the send must
        // not be given up while the box may still read it.
        SendMessageA(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return true;
    }
    // Another process gets a copy of the text; a peer there that hangs must
    // not hang this side, so it is given up on after a while.
    DWORD_PTR result = 0;
    // Non-zero means the peer answered in time; a timeout or a hung peer gives false.
    return SendMessageTimeoutA(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                               SMTO_NORMAL | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) != 0;
}

std::string clsApi::ProgramPath(bool player) {
    std::string name = player ? ReadSetting("VLE", "PlayerName", "vle.exe", true)
                              : ReadSetting("VLE", "RecorderName", "vlpc.exe", true);
    // The folder defaults to this DLL's folder, and the added backslash lets folder and name be
    // joined directly.
    std::string folder = WithTrailingBackslash(ReadSetting("VLE", "VLELocalPath", OwnModuleFolder(), true));
    // The program is always the configured folder's own file, never one named
    // elsewhere or one that depends on the current folder.
    std::string bare = TrimBlanks(name);
    // vle.exe passes, while ..\vle.exe, C:vle.exe or a quoted name return empty, so no path part
    // can come from the name.
    if (bare.empty() || bare == "." || bare == ".." || bare.find_first_of("\\/:\"") != std::string::npos)
        return std::string();
    std::string where = TrimBlanks(folder);
    bool absolute = (where.size() >= 3 && std::isalpha(static_cast<unsigned char>(where[0])) && where[1] == ':' &&
                     where[2] == '\\') ||
                    where.rfind("\\\\", 0) == 0;
    if (!absolute || where.find('"') != std::string::npos) return std::string();
    return TrimBlanks(folder + name);
}

long clsApi::LaunchProgram(void* owner, const std::string& fileName, const std::string& gui, bool player,
                           std::string* error) {
    std::string parameters;
    // Checked before ProgramPath, so bad input neither reads nor stores any program settings.
    if (!LaunchParameters(fileName, gui, parameters)) {
        if (error) *error = "The file name or GUI contains \"###\" or a NUL character, or ends in \"#\"; nothing was started.";
        return E_INVALIDARG;
    }
    std::string program = ProgramPath(player);
    if (program.empty()) {
        if (error)
            *error = std::string("The settings \"VLELocalPath\" and \"") + (player ? "PlayerName" : "RecorderName") +
                     "\" do not name a file in a full folder path; nothing was started.";
        return E_INVALIDARG;
    }
    // Returns S_OK even when the program file is missing: that case is shown to the user through
    // the starter, not to the caller.
    StartProgram(owner, program, parameters);
    return S_OK;
}

bool clsApi::FileExists(const std::string& path) {
    if (path.empty()) return false;
    DWORD a = GetFileAttributesA(path.c_str());
    // Directories do not count, so a folder that carries the program's name is never started.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace vlmsg
