// A child process ended as a crash, a power cut or a forced log-off would end
// it: no code of its own runs any more.
#pragma once

#include <windows.h>

namespace vl::test {

// Ends the child, waits until it is gone, closes its handles and gives its
// exit code.
inline DWORD KillAsCrash(PROCESS_INFORMATION& pi) {
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    pi = {};
    return code;
}

}  // namespace vl::test
