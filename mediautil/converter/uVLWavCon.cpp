// Exports of VLWavCon.dll. Every error is caught here and turned into a code.
#include "mediautil/converter/MsAdpcmDriver.h"
#include "mediautil/converter/uWavConvert.h"

#include <windows.h>

using namespace vl;

namespace {

// One converter for the whole process, built on the first export call; every export works through
// it, so the progress window set by one call is part of its state.
TWavConverter& Converter() {
    static TWavConverter c;
    return c;
}

// A null pointer from the caller becomes an empty string, which the converter then sees as a
// missing path.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Turns any exception into the export's own error code, so nothing is thrown across the stdcall
// boundary.
template <typename F>
int32_t Guard(int32_t onError, F&& f) {
    try {
        return f();
    } catch (...) {
        return onError;
    }
}

}  // namespace

extern "C" {

int32_t __stdcall ConvertWAV(const char* source, const char* target, int32_t formatTag, int32_t sampleRate,
                             int32_t bitsPerSample, HWND progress) {
    return Guard(crConversionFailed, [&] {
        // Set on every call, so a null handle from this caller replaces any window an earlier
        // caller gave.
        Converter().SetProgressWindow(progress);
        return Converter().ConvertWAV(Text(source), Text(target), formatTag, sampleRate, bitsPerSample);
    });
}

int32_t __stdcall GetSoundProperty(const char* path, TSoundFileInfo* info) {
    return Guard(crSourceError, [&] { return Converter().GetSoundProperty(Text(path), info); });
}

int32_t __stdcall dllWriteFile(const char* path, const char* text) {
    // The raw pointers go straight on; the converter decides what null or empty means (the fake
    // returns 3 for an empty path).
    return Guard(crNoWriteLibrary, [&] { return Converter().WriteFileThroughLibrary(path, text); });
}

// The int argument is part of the export's signature and is not passed on.
int32_t __stdcall RepairWavefileHeader(const char* path, int32_t /*unused*/) {
    return Guard(crSourceError, [&] { return Converter().RepairWavefileHeader(Text(path)); });
}

int32_t __stdcall ConvertVMO2WAV(const char* source, const char* target, HWND progress) {
    return Guard(crConversionFailed, [&] {
        Converter().SetProgressWindow(progress);
        return Converter().ConvertVMO2WAV(Text(source), Text(target));
    });
}

int32_t __stdcall ConvertAMR2WAV(const char* source, const char* target, HWND progress) {
    return Guard(crConversionFailed, [&] {
        Converter().SetProgressWindow(progress);
        return Converter().ConvertAMR2WAV(Text(source), Text(target));
    });
}

int32_t __stdcall ConvertWAV2AMR(const char* source, const char* target, HWND progress) {
    return Guard(crConversionFailed, [&] {
        Converter().SetProgressWindow(progress);
        return Converter().ConvertWAV2AMR(Text(source), Text(target));
    });
}

// A null reserved pointer on detach means FreeLibrary rather than process exit; the function
// returns TRUE for every reason, so loading is never refused.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // Our ACM driver lives in this module: take it out of the process's ACM
    // before the module goes (not at process end, when nothing enumerates).
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) RemoveMsAdpcmEncoder();
    return TRUE;
}

}  // extern "C"
