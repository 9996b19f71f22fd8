/*
 * Resolves entry points of two outside codec libraries, each loaded lazily from the folder of the
 * module holding this code. OwnFolder finds that module by the address of one of its own
 * functions, and LoadBeside joins the folder with the library's file name. SndCon and ConvWav16
 * each load their library under its own once_flag and keep the handle in a static, so every lookup
 * after the first reuses it. SndConEntry and ConvWav16WriteFile look up exports by name and hand
 * back null when either the library or the export is absent.
 */
#include "mediautil/converter/uCodecLibs.h"

#include <mutex>

namespace vl {

namespace {

// Loaded once and kept until the process ends (an entry handed out must not
// disappear under a caller).
HMODULE LoadBeside(const char* name) {
    std::string path = OwnFolder() + name;
    // With a full path this flag makes Windows resolve the library's own dependencies from that
    // library's folder.
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE SndCon() {
    static std::once_flag once;
    static HMODULE lib = nullptr;
    // Concurrent first callers wait for one load; a failed load leaves null for the rest of the
    // process and is not retried.
    std::call_once(once, [] { lib = LoadBeside("VLSndCon.dll"); });
    return lib;
}

HMODULE ConvWav16() {
    static std::once_flag once;
    static HMODULE lib = nullptr;
    std::call_once(once, [] { lib = LoadBeside("ConvWav16.dll"); });
    return lib;
}

}  // namespace

std::string OwnFolder() {
    HMODULE self = nullptr;
    // Looking up the module by the address of OwnFolder gives the DLL holding this code rather
    // than the host executable; the unchanged reference count means nothing has to be released.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnFolder), &self);
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(self, buf, MAX_PATH);
    // A failed call (0) or a truncated name (n == MAX_PATH) yields an empty string, and then an
    // empty folder, so LoadBeside passes the bare file name.
    std::string p(buf, n < MAX_PATH ? n : 0);
    size_t cut = p.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

TCodecProc SndConEntry(TSndConEntry which) {
    HMODULE lib = SndCon();
    if (!lib) return nullptr;
    // Any value other than VMO2WAV and AMR2WAV selects the encoder entry "CWAV2AMR".
    const char* name = which == TSndConEntry::VMO2WAV ? "CVMO2WAV" : which == TSndConEntry::AMR2WAV ? "CAMR2WAV" : "CWAV2AMR";
    return reinterpret_cast<TCodecProc>(GetProcAddress(lib, name));
}

TWriteFileProc ConvWav16WriteFile() {
    HMODULE lib = ConvWav16();
    return lib ? reinterpret_cast<TWriteFileProc>(GetProcAddress(lib, "_WriteFile")) : nullptr;
}

}  // namespace vl
