/*
 * Counts the server's live objects and server locks, finds this module and its file, caches the
 * module's type library and picks type information from it, converts text between BSTRs and the
 * ANSI code page, and sets a thread's COM error information. Both counts change only through
 * interlocked calls, and CanUnload reports whether both are zero. The type library is loaded under
 * typeLibLock on first demand and held until ReleaseModuleTypeLib; the next ModuleTypeLib after
 * that loads it again.
 */
#include "soundkernel/libshared/com/ComModule.h"

#include <mutex>

namespace vlcom {

namespace {
LONG objects = 0;
LONG locks = 0;
std::mutex typeLibLock;
ITypeLib* typeLib = nullptr;

std::string WideToAnsi(const wchar_t* text, int len) {
    if (!text || len <= 0) return std::string();
    // The first call measures and the second converts into a string of that size; a failed measure
    // gives an empty string.
    int n = WideCharToMultiByte(CP_ACP, 0, text, len, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, text, len, s.data(), n, nullptr, nullptr);
    return s;
}
}  // namespace

void ObjectCreated() { InterlockedIncrement(&objects); }
void ObjectDestroyed() { InterlockedDecrement(&objects); }
void LockServer(bool lock) {
    if (lock) InterlockedIncrement(&locks);
    else InterlockedDecrement(&locks);
}
bool CanUnload() {
    // A compare-exchange with equal operands reads each count atomically without changing it.
    return InterlockedCompareExchange(&objects, 0, 0) == 0 && InterlockedCompareExchange(&locks, 0, 0) == 0;
}

HMODULE ThisModule() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ThisModule), &self);
    return self;
}

std::wstring ModulePath() {
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(ThisModule(), path, MAX_PATH);
    if (n >= MAX_PATH) n = 0;  // cut short: no path rather than a wrong one
    return std::wstring(path, n);
}

ITypeLib* ModuleTypeLib() {
    std::lock_guard<std::mutex> guard(typeLibLock);
    // A failed load leaves typeLib null, so every later call tries again.
    if (!typeLib) LoadTypeLibEx(ModulePath().c_str(), REGKIND_NONE, &typeLib);
    return typeLib;
}

HRESULT ModuleTypeInfo(REFGUID guid, ITypeInfo** info, bool dispatchView) {
    *info = nullptr;
    ITypeLib* lib = ModuleTypeLib();
    if (!lib) return TYPE_E_CANTLOADLIBRARY;
    ITypeInfo* found = nullptr;
    HRESULT hr = lib->GetTypeInfoOfGuid(guid, &found);
    if (FAILED(hr)) return hr;
    if (dispatchView) {
        *info = found;
        return S_OK;
    }
    // A dual interface is found as its dispatch view; calls through the
    // vtable need the interface view, whose functions carry the vtable slots.
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(found->GetTypeAttr(&attr))) {
        // Only a dispatch interface flagged dual is swapped; a plain dispinterface or any other
        // kind is returned as found.
        bool dual = attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL);
        found->ReleaseTypeAttr(attr);
        HREFTYPE ref = 0;
        ITypeInfo* vtable = nullptr;
        // Index -1 asks a dual's dispatch view for its interface view; if either step fails, the
        // dispatch view is returned instead.
        if (dual && SUCCEEDED(found->GetRefTypeOfImplType(static_cast<UINT>(-1), &ref)) &&
            SUCCEEDED(found->GetRefTypeInfo(ref, &vtable))) {
            found->Release();
            found = vtable;
        }
    }
    *info = found;
    return S_OK;
}

void ReleaseModuleTypeLib() {
    std::lock_guard<std::mutex> guard(typeLibLock);
    if (typeLib) typeLib->Release();
    typeLib = nullptr;
}

BSTR CodePageToBstr(UINT codePage, const std::string& text) {
    int n = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // Empty or unconvertible text still gives a zero-length BSTR rather than null, unless the
    // allocation itself fails.
    BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n > 0 ? n : 0));
    if (b && n > 0) MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), b, n);
    return b;
}

BSTR AnsiToBstr(const std::string& text) { return CodePageToBstr(CP_ACP, text); }

std::string BstrToAnsi(BSTR text) { return WideToAnsi(text, text ? static_cast<int>(SysStringLen(text)) : 0); }

HRESULT Fail(HRESULT hr, const std::string& description, REFGUID iid, const std::string& source) {
    if (description.empty()) {
        // Clearing keeps a caller from reading error information left behind by an earlier
        // failure.
        SetErrorInfo(0, nullptr);
        return hr;
    }
    ICreateErrorInfo* create = nullptr;
    // If no error object can be made, hr is still returned, just without error information.
    if (FAILED(CreateErrorInfo(&create))) return hr;
    create->SetGUID(iid);
    BSTR text = AnsiToBstr(description);
    create->SetDescription(text);
    SysFreeString(text);
    if (!source.empty()) {
        BSTR from = AnsiToBstr(source);
        create->SetSource(from);
        SysFreeString(from);
    }
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
    return hr;
}

std::string ProgIdOf(REFCLSID clsid, const char* unregistered) {
    LPOLESTR progId = nullptr;
    // On failure, or with no ProgID, the fallback is returned; a null fallback gives an empty
    // string.
    if (FAILED(ProgIDFromCLSID(clsid, &progId)) || !progId) return unregistered ? unregistered : "";
    std::string s = WideToAnsi(progId, lstrlenW(progId));
    CoTaskMemFree(progId);
    return s;
}

}  // namespace vlcom
