// Small system helpers of the recorder: Windows version, language, the other
// running instance, shell open, window class names, special folders, pointer.
#pragma once

#include <windows.h>

#include <string>

namespace vlpc {

// Language flag of the whole program: 49 German, 0 English.
inline constexpr int kLangGerman = 49;
inline constexpr int kLangEnglish = 0;
extern int LanguageFlag;
inline bool IsGerman() { return LanguageFlag == kLangGerman; }

// Class name of the recorder's main window; the other instance is found by it.
inline constexpr const char* kRecorderWindowClass = "vle";

// 1 (95, NT 4, 98), 2 (98 SE), 20 (Me), 0 (other 9x), 3 (NT < 5), 4 (2000), 5 (XP or later).
int WindowsVersionCode(bool nt, DWORD major, DWORD minor, const std::string& servicePack);
int GetWindowsVersionCode();

// The language rule over the two regional values ("sLanguage", "Locale");
// current is the flag before detection. German means the primary language
// German: (locale & 0x3FF) == 7.
int LanguageFromSettings(const std::string& sLanguage, const std::string& locale, int current);
void DetectLanguage();

// The main window of another running instance of this program: a top-level
// window of class className whose process runs the same executable file as
// this one, and is not this process. 0 when there is none.
HWND FindPrevInstanceWindow(const char* className = kRecorderWindowClass);
bool PrevInstanceExists();
void ActivatePrevInstance();
// Asks that window to close (bounded: a hung instance cannot hang the caller).
void ClosePrevInstance();

// Executable file name (no folder) of a process; "" when it cannot be read.
std::string ProcessExeName(DWORD pid);
// Full path of this program and its folder (no trailing backslash).
std::string ProgramPath();
std::string ProgramFolder();

// Registers a window class of this program once (later calls find it); an
// arrow cursor, the given background brush. false when it cannot be registered.
bool RegisterWindowClassOnce(HINSTANCE inst, const char* name, WNDPROC proc, HBRUSH background);

bool ShellOpen(const std::string& file, const std::string& verb, const std::string& parameters = "",
               const std::string& folder = "");
std::string GetTopWindowClassName(HWND wnd);
// A platform library named without a folder is taken from the system folder
// only (never from the current folder); a full path stays as it is.
std::string SystemLibraryPath(const std::string& nameOrPath);
// Registers a control with a tool-tip control of its owner window.
void AddToolTip(HWND tooltip, HWND owner, HWND control, const std::string& text);
// The text of a window or control ("" for none).
std::string WindowText(HWND w);
std::string GetSpecialFolder(int folderId, int flags = 0);
std::string GetProgramFilesFolder();

// Pointer on the centre of a control. TrackMouseToControl does nothing while
// a drag-out runs or mouse tracking is off, and gives the control the focus
// unless KeypadFocus says the focus is already there (then it clears it).
extern bool MouseTracking;
extern bool DragOutRunning;
extern bool KeypadFocus;
void MoveMouseToControl(HWND control);
void TrackMouseToControl(HWND control);

void ShowFirstSteps();
inline bool AlwaysTrue() { return true; }

}  // namespace vlpc
