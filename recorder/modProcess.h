// The program behind a window, found through a Toolhelp process snapshot.
#pragma once

#include <windows.h>

#include <string>

namespace vlpc {

// The executable file name (no folder) of the process that owns the window;
// "" for an unknown window, a process that has ended or a failed snapshot.
std::string ExeNameOfWindow(HWND window);

}  // namespace vlpc
