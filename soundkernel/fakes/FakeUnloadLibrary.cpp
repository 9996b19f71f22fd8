// A stand-in for a library such as the sound kernel or the device library:
// its synchronize helper is created and freed in DllMain, and so are (freed)
// its timer thread and its device objects with their callback threads.
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "soundkernel/AudioIO.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/VLTimer.h"

namespace {
vl::TSyncHelper* g_helper = nullptr;
vl::TVLTimer* g_timer = nullptr;
vl::TAudioOut* g_out = nullptr;
vl::TAudioIn* g_in = nullptr;
std::atomic<int> g_ticks{0};
}  // namespace

extern "C" {

// Runs the timer and tries both devices; returns how many devices started.
// Their callback threads exist either way, which is what the unload needs.
int32_t __stdcall StartObjects() {
    g_timer = new vl::TVLTimer;
    g_timer->SetInterval(5);
    // Waits for the host thread on every tick, as device-library timers do.
    g_timer->SetOnTimer([] { vl::Synchronize([] { ++g_ticks; }); });
    g_timer->SetEnabled(true);
    g_out = new vl::TAudioOut;
    g_out->SetOnFill([](char*, uint32_t&, bool&, uint32_t& endMs) {
        endMs = 1;
        return true;
    });
    g_in = new vl::TAudioIn;
    return (g_out->Start() ? 1 : 0) + (g_in->Start() ? 1 : 0);
}

// Devices are closed before the library goes: the platform's close cannot
// run under the loader lock.
void __stdcall StopDevices() {
    if (g_out) g_out->StopAtOnce();
    if (g_in) g_in->StopAtOnce();
}

int32_t __stdcall CallbackThreadsRunning() { return g_ticks.load(); }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_helper = new vl::TSyncHelper;
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        delete g_timer;
        delete g_out;
        delete g_in;
        delete g_helper;
    }
    return TRUE;
}

}  // extern "C"
