#include "recorder/modProcess.h"

#include <tlhelp32.h>

#include <cstring>

namespace vlpc {

std::string ExeNameOfWindow(HWND window) {
    DWORD processId = 0;
    DWORD threadId = GetWindowThreadProcessId(window, &processId);
    if (threadId == 0 || processId == 0) return "";
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return "";
    std::string name;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID != processId) continue;
        // The fixed field is cut at its first NUL; never read past its end.
        name.assign(entry.szExeFile, strnlen(entry.szExeFile, sizeof entry.szExeFile));
        break;
    }
    CloseHandle(snapshot);
    return name;
}

}  // namespace vlpc
