/*
 * Keeps the process-wide COM server state: counts of live objects and server locks that decide
 * CanUnload, and this DLL's type library, loaded lazily under a mutex and freed by
 * ReleaseModuleTypeLib. ModuleTypeInfo turns a type-library lookup into either the dispatch view
 * or the vtable view of an interface. Fail records the thread's error info, and ToBstr and
 * FromBstr convert between ANSI-code-page text and BSTR.
 */
#include "messaging/com/ComModule.h"

#include <mutex>

namespace vlcom {

namespace {
// Changed only through Interlocked calls; CanUnload reads them plainly.
LONG objects = 0;
LONG locks = 0;
std::mutex typeLibLock;
ITypeLib* typeLib = nullptr;
}  // namespace

void ObjectCreated() { InterlockedIncrement(&objects); }
void ObjectDestroyed() { InterlockedDecrement(&objects); }
void LockServer(bool lock) {
    if (lock) InterlockedIncrement(&locks);
    else InterlockedDecrement(&locks);
}
// True only when no object is alive and no LockServer(true) is still unmatched.
bool CanUnload() { return objects == 0 && locks == 0; }

std::wstring ModulePath() {
    HMODULE self = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModulePath), &self);
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(self, path, MAX_PATH);
    return std::wstring(path, n);
}

ITypeLib* ModuleTypeLib() {
    std::lock_guard<std::mutex> guard(typeLibLock);
    // Loads the library embedded in this DLL without registering it; on failure typeLib stays
    // null, and the next call tries again.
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
        bool dual = attr->typekind == TKIND_DISPATCH && (attr->wTypeFlags & TYPEFLAG_FDUAL);
        found->ReleaseTypeAttr(attr);
        HREFTYPE ref = 0;
        ITypeInfo* vtable = nullptr;
        // Index -1 asks a dual dispinterface for its paired vtable interface; if that fails, the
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

BSTR ToBstr(const std::string& ansi) {
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    // A null source allocates n characters plus a terminator, so an empty string gives a valid
    // empty BSTR rather than null.
    BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (b && n) MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), b, n);
    return b;
}

// Stores the description as this thread's error info for iid and returns hr unchanged; if
// CreateErrorInfo fails, only hr comes back.
HRESULT Fail(HRESULT hr, REFIID iid, const std::string& description) {
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetGUID(iid);
        BSTR text = ToBstr(description);
        create->SetDescription(text);
        SysFreeString(text);
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            // Replaces any earlier error info on this thread, which keeps its own reference, so
            // ours is released.
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return hr;
}

std::string FromBstr(BSTR b) {
    // A null BSTR counts as an empty string in COM.
    if (!b) return std::string();
    // SysStringLen rather than a search for a terminator, so embedded NULs are kept.
    int len = static_cast<int>(SysStringLen(b));
    // Characters outside the code page become the code page's default character.
    int n = WideCharToMultiByte(CP_ACP, 0, b, len, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    if (n) WideCharToMultiByte(CP_ACP, 0, b, len, s.data(), n, nullptr, nullptr);
    return s;
}

}  // namespace vlcom
