// The boundary of VLDevice.dll: twelve stdcall exports. No failure crosses
// it; each export answers a code.
#include "devices/DPM9400.h"
#include "devices/DSXDLL.h"
#include "devices/DssRecorderAccess.h"
#include "devices/G536Raw.h"
#include "devices/SpeechMike6174.h"
#include "devices/uVAR.h"
#include "devices/uVlDevice.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <windows.h>

#include <cstdint>
#include <string>

using namespace vl::dev;

namespace {

vl::TSyncHelper* gSyncHelper = nullptr;

template <typename F>
int32_t Guarded(F f, int32_t onFailure = -1) {
    try {
        return f();
    } catch (...) {
        return onFailure;
    }
}

}  // namespace

extern "C" {

int32_t __stdcall OpenComPortEx(const char* port, HWND host, int32_t code, HWND deviceChangeWindow) {
    return Guarded([&] { return OpenDevice(port ? port : "", host, code, deviceChangeWindow); });
}

int32_t __stdcall CloseComPortEx() {
    return Guarded([] { return CloseDevice(); });
}

int32_t __stdcall GetStatusEx() {
    return StatusOfDevice();
}

void __stdcall SkipListen(int32_t flag) {
    SetSkipListen(flag);
}

int32_t __stdcall SetSMLamp(int32_t on, int32_t insert, int32_t state) {
    return Guarded([&] { return vl::dev::SetSMLamp(on, insert, state); }, 0);
}

void __stdcall SetG536MicState(const char* text) {
    Guarded([&] {
        G536Raw::SetMicState(text);
        return 0;
    });
}

void __stdcall SetMessageWindowHWND(HWND wnd) {
    HostWindow = wnd;
}

int32_t __stdcall GetFolderAndFileListDVREx(int32_t family, HWND wnd, void* listSlot) {
    return Guarded([&] { return ListRecorderFiles(family, wnd, listSlot); }, 3);
}

int32_t __stdcall GetWAVFileFromDVREx(int32_t family, const char* target, int32_t folder, int32_t file) {
    return Guarded([&] { return DownloadRecorderFile(family, target ? target : "", folder, file); }, 2);
}

int32_t __stdcall DeleteFileFromDVREx(int32_t family, int32_t folder, int32_t file) {
    return Guarded([&] { return DeleteRecorderFile(family, folder, file); }, 1);
}

int32_t __stdcall DecodeDS330FileToWav(const char* source, const char* target) {
    return Guarded([&] { return DecodeDssFileToWav(source ? source : "", target ? target : ""); }, 1);
}

int32_t __stdcall DecodeDPM9400FileToWav(const char* source, const char* target) {
    return Guarded([&] { return DPM9400::DecodeFileToWav(source ? source : "", target ? target : ""); });
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        InitDeviceLibrary();
        gSyncHelper = new vl::TSyncHelper();
        LoadVendorLibraries();
        // Each of the three recorder import modules greets the detector.
        for (int module = 0; module < 3; ++module) NotifyDeviceDetector();
        break;
    case DLL_PROCESS_DETACH:
        // At process exit the other threads are gone already and nothing is
        // left to free. On FreeLibrary every worker has ended (each holds a
        // reference on the library), so closing an open device joins nothing.
        // When the last worker itself drops the last reference, this runs on
        // that worker: the host's objects are then left alone.
        if (reserved == nullptr && gSyncHelper && gSyncHelper->ThreadId() == GetCurrentThreadId()) {
            try {
                CloseOpenDevice();
            } catch (...) {
            }
            delete gSyncHelper;
            gSyncHelper = nullptr;
        }
        ForgetVendorLibraries();
        break;
    default:
        break;
    }
    return TRUE;
}

}  // extern "C"
