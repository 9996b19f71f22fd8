/*
 * Loads the device library once and binds every export the phone transfer calls, keeping the
 * library only when all of them are found.
 */
#include "recorder/RapiApi.h"

#include "recorder/ApiSupport.h"

namespace vlpc {

namespace {
template <typename T>
bool Resolve(HMODULE m, const char* name, T& slot) {
    // Goes through void* to turn the FARPROC into the slot's function pointer type; a missing
    // export leaves the slot null.
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    return slot != nullptr;
}
}  // namespace

RapiLibrary::~RapiLibrary() {
    if (module_) FreeLibrary(module_);
}

bool RapiLibrary::Bind() {
    // Later calls repeat the first outcome without loading again.
    if (tried_) return module_ != nullptr;
    tried_ = true;
    module_ = LoadLibraryA(SystemLibraryPath(name_).c_str());
    if (!module_) return false;
    // Bitwise & rather than && so every export is looked up even after one is missing.
    bool all = Resolve(module_, "CeRapiInitEx", CeRapiInitEx) & Resolve(module_, "CeRapiUninit", CeRapiUninit) &
               Resolve(module_, "CeFindFirstFile", CeFindFirstFile) &
               Resolve(module_, "CeFindNextFile", CeFindNextFile) & Resolve(module_, "CeFindClose", CeFindClose) &
               Resolve(module_, "CeCreateFile", CeCreateFile) & Resolve(module_, "CeReadFile", CeReadFile) &
               Resolve(module_, "CeCloseHandle", CeCloseHandle) & Resolve(module_, "CeDeleteFile", CeDeleteFile) &
               Resolve(module_, "CeGetLastError", CeGetLastError);
    // On any miss the library is freed and Bind reports false, now and on every later call.
    if (!all) {
        FreeLibrary(module_);
        module_ = nullptr;
    }
    return module_ != nullptr;
}

}  // namespace vlpc
