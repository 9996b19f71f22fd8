// Opens a dictation through VLTSound.dll, as the recorder does, and keeps it
// open until it is killed: the crash tests' victim. Arguments: the path,
// then a marker to set (index and the 8 bytes' value as an integer). Once
// the dictation is open and the marker set it makes "<path>.open".
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "soundkernel/uAudioMain.h"

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    using TForce = int32_t(__stdcall*)(HWND, int32_t, int32_t*, vl::SoundFileInfo*);
    using TReturn = int32_t(__stdcall*)(int32_t, int32_t*, double*, char**, vl::SoundFileInfo*);
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string folder = exe;
    folder.erase(folder.find_last_of('\\') + 1);
    HMODULE dll = LoadLibraryA((folder + "VLTSound.dll").c_str());
    if (!dll) return 3;
    auto force = reinterpret_cast<TForce>(reinterpret_cast<void*>(GetProcAddress(dll, "ForceAudio")));
    auto query = reinterpret_cast<TReturn>(reinterpret_cast<void*>(GetProcAddress(dll, "ReturnAudio")));
    if (!force || !query) return 4;
    const std::string path = argv[1];
    vl::SoundFileInfo info{};
    int32_t slot = static_cast<int32_t>(reinterpret_cast<uintptr_t>(path.c_str()));
    if (force(nullptr, vl::PLAYER_OPEN_SOUNDFILE, &slot, &info) != 0) return 5;
    int32_t index = std::atoi(argv[2]);
    const int64_t bits = std::strtoll(argv[3], nullptr, 10);
    double value = 0;
    std::memcpy(&value, &bits, 8);
    query(vl::AM_QUERY_SET_MARKER, &index, &value, nullptr, &info);
    CloseHandle(CreateFileA((path + ".open").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}
