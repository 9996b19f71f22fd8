// A stand-in for Skype in the tests: writes its command line to
// "cmdline.txt" beside itself, shows a window and runs until it is ended
// (at most a minute).
#include <windows.h>

#include <string>

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int show) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, sizeof path);
    std::string file(path);
    file = file.substr(0, file.find_last_of('\\') + 1) + "cmdline.txt";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        const char* line = GetCommandLineA();
        DWORD n = 0;
        WriteFile(h, line, DWORD(strlen(line)), &n, nullptr);
        CloseHandle(h);
    }
    HWND w = CreateWindowA("STATIC", "Skype", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, inst, nullptr);
    ShowWindow(w, show);
    SetTimer(nullptr, 0, 60000, nullptr);
    MSG m;
    while (GetMessageA(&m, nullptr, 0, 0)) {
        if (m.message == WM_TIMER) break;
        DispatchMessageA(&m);
    }
    return 0;
}
