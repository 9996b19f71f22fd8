// The bookkeeping every in-process COM server of ours shares: live objects and
// server locks (for DllCanUnloadNow) and the type library in the module's
// resources (for IDispatch and registration).
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <string>

namespace vlcom {

void ObjectCreated();
void ObjectDestroyed();
void LockServer(bool lock);
bool CanUnload();

// Full path of the module that holds this code.
std::wstring ModulePath();
// The module's own type library (loaded once); null when it has none.
ITypeLib* ModuleTypeLib();
// The type information of `guid`; for a dual interface its vtable view, which
// DispInvoke needs. `dispatchView` keeps the view a dual is found as, which is
// what IDispatch::GetTypeInfo hands to callers.
HRESULT ModuleTypeInfo(REFGUID guid, ITypeInfo** info, bool dispatchView = false);
// Lets go of the cached type library once nothing uses the server.
void ReleaseModuleTypeLib();

// Plain reference counting that also keeps the server loaded.
class RefCounted {
public:
    RefCounted() { ObjectCreated(); }
    virtual ~RefCounted() { ObjectDestroyed(); }
    ULONG AddRefImpl() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG ReleaseImpl() {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

private:
    LONG refs_ = 1;
};

// Hands a new object (holding its first reference) to the caller as `riid`.
template <class T>
HRESULT CreateAndQuery(T* object, REFIID riid, void** out) {
    if (!out) {
        object->Release();
        return E_POINTER;
    }
    HRESULT hr = object->QueryInterface(riid, out);
    object->Release();
    return hr;
}

// The interfaces under which a dual-interface object answers with that interface.
inline bool IsDispatchIid(REFIID riid, REFIID dual) {
    return IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, dual);
}

BSTR ToBstr(const std::string& ansi);
// Leaves `description` as the thread's error information (what a late-bound
// caller finds in EXCEPINFO) and returns `hr`.
HRESULT Fail(HRESULT hr, REFIID iid, const std::string& description);
std::string FromBstr(BSTR b);

}  // namespace vlcom
