// The two exports of VLTSound.dll and its load and unload.
#include <windows.h>

#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/uAudioMain.h"
#include "soundkernel/uDebugTap.h"

namespace {
vl::TSyncHelper* g_syncHelper = nullptr;
}

extern "C" {

int32_t __stdcall ForceAudio(HWND wnd, int32_t command, int32_t* param,
                                   vl::SoundFileInfo* info) {
    try {
        return vl::ForceAudio(wnd, command, param, info);
    } catch (...) {
        vl::Kernel().forceBusy = false;
        return vl::AM_ERR_EXCEPTION;
    }
}

int32_t __stdcall ReturnAudio(int32_t query, int32_t* intSlot, double* doubleSlot,
                                    char** textSlot, vl::SoundFileInfo* info) {
    try {
        return vl::ReturnAudio(query, intSlot, doubleSlot, textSlot, info);
    } catch (...) {
        // Nothing may cross the boundary.
        vl::Kernel().returnBusy = false;
        return 0;
    }
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_syncHelper = new vl::TSyncHelper();
        vl::DebugTap(vl::dkText, 0, 0, "Thread notify version");
    } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        // FreeLibrary: the caller has closed its file before. A player left
        // open is not freed here: its device threads could not end while the
        // loader holds its lock.
        delete g_syncHelper;
        g_syncHelper = nullptr;
    }
    return TRUE;
}

}  // extern "C"
