#include "recorder/RapiApi.h"

namespace vlpc {

namespace {
template <typename T>
bool Resolve(HMODULE m, const char* name, T& slot) {
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
    return slot != nullptr;
}
}  // namespace

RapiLibrary::~RapiLibrary() {
    if (module_) FreeLibrary(module_);
}

bool RapiLibrary::Bind() {
    if (tried_) return module_ != nullptr;
    tried_ = true;
    module_ = LoadLibraryA(name_.c_str());
    if (!module_) return false;
    bool all = Resolve(module_, "CeRapiInitEx", CeRapiInitEx) & Resolve(module_, "CeRapiUninit", CeRapiUninit) &
               Resolve(module_, "CeFindFirstFile", CeFindFirstFile) &
               Resolve(module_, "CeFindNextFile", CeFindNextFile) & Resolve(module_, "CeFindClose", CeFindClose) &
               Resolve(module_, "CeCreateFile", CeCreateFile) & Resolve(module_, "CeReadFile", CeReadFile) &
               Resolve(module_, "CeCloseHandle", CeCloseHandle) & Resolve(module_, "CeDeleteFile", CeDeleteFile) &
               Resolve(module_, "CeGetLastError", CeGetLastError);
    if (!all) {
        FreeLibrary(module_);
        module_ = nullptr;
    }
    return module_ != nullptr;
}

std::wstring ToDeviceText(const std::string& s) {
    if (s.empty()) return L"";
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

std::string FromDeviceText(const WCHAR* s) {
    int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return "";
    std::string a(size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, s, -1, a.data(), n, nullptr, nullptr);
    a.resize(size_t(n - 1));
    return a;
}

}  // namespace vlpc
