// A peer that stops answering: it publishes a text box of the class given on
// its command line, writes the box's handle as a decimal number to the file
// given, and then sleeps without ever running its message loop. Tests use it
// to show that a sender in another process is not held up by it.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = argv[1];
    if (!RegisterClassA(&wc)) return 3;
    HWND box = CreateWindowExA(0, argv[1], "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    if (!box) return 4;
    std::string tmp = std::string(argv[2]) + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return 5;
    std::fprintf(f, "%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(box)));
    std::fclose(f);
    MoveFileA(tmp.c_str(), argv[2]);
    Sleep(120000);
    return 0;
}
