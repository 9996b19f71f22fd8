// Skype and the USB handset library: Skype's program found through the
// registry, started and stopped; processes tested and found by program name;
// the handset library and a connected handset detected.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace vlpc {

inline constexpr const char* kSkypeKey = "Software\\Skype\\Phone";
inline constexpr const char* kSkypeValue = "SkypePath";

// The process Skype runs in: the one StartSkype started or the one
// FindProcessByPath found last (0 when none), with its program's file name.
DWORD SkypeProcessId();

bool IsProcessAlive(DWORD processId);
void KillProcess(DWORD processId);

// Skype's program from the registry (current user first, then the machine):
// an existing file, else "".
std::string SkypeProgramPath();
// Starts Skype as a program of its own (never through a command interpreter)
// with a normal window; false with a message when it is not installed.
bool StartSkype();
// Ends the Skype process when it still runs and is still Skype.
void StopSkype();
// Where StartSkype tells the user that Skype is missing (a message box by default).
void SetSkypeMessage(std::function<void(const std::string&)> show);

// The handset library and a handset.
std::string USBPhoneLibraryPath();
bool IsUSBPhoneApiInstalled();
bool IsUSBPhoneConnected();

// The first process whose program file is exeName (case ignored): its id
// (wantProcessId) or its top-level window; 0 when none. The result is also
// kept as the Skype process.
DWORD FindProcessByPath(const std::string& exeName, bool wantProcessId);
// The same search through the process list of old NT systems.
DWORD FindProcessByModules(const std::string& exeName);
bool IsWindowsNT();
HWND FindWindowOfProcess(DWORD processId);

}  // namespace vlpc
