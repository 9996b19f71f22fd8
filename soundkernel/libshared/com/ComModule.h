// The bookkeeping every in-process COM server of ours shares: live objects and
// server locks (for DllCanUnloadNow), the type library in the module's
// resources (for IDispatch, class information and registration), error
// information, text conversion and plain reference counting.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oaidl.h>
#include <oleauto.h>

#include <string>

namespace vlcom {

// Live objects (class factories and enumerators included) and server locks.
void ObjectCreated();
void ObjectDestroyed();
void LockServer(bool lock);
bool CanUnload();

// The module that holds this code (the DLL, or a test program), and its file.
HMODULE ThisModule();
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
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    ULONG AddRefImpl() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG ReleaseImpl() {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

private:
    LONG refs_ = 1;
};

// Hands a new object (holding its first reference; null when it could not be
// made) to the caller as `riid`.
template <class T>
HRESULT CreateAndQuery(T* object, REFIID riid, void** out) {
    if (!object) {
        if (out) *out = nullptr;
        return E_OUTOFMEMORY;
    }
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

// Holds one COM reference and releases it.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() { Reset(); }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    T* Get() const { return p_; }
    T** Put() {
        Reset();
        return &p_;
    }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void Reset() {
        if (p_) {
            p_->Release();
            p_ = nullptr;
        }
    }

private:
    T* p_ = nullptr;
};

// Texts cross the automation boundary as BSTRs and live as 8-bit texts of the
// ANSI code page; characters outside it become the code page's default character.
BSTR CodePageToBstr(UINT codePage, const std::string& text);
BSTR AnsiToBstr(const std::string& text);
std::string BstrToAnsi(BSTR text);

// Leaves `description` as the thread's error information (what a late-bound
// caller finds in EXCEPINFO) and returns `hr`. `iid` names the interface that
// failed (GUID_NULL: none), `source` the ProgID the error comes from (empty:
// none). An empty description clears the thread's error information instead.
HRESULT Fail(HRESULT hr, const std::string& description, REFGUID iid = GUID_NULL,
             const std::string& source = std::string());
// The ProgID registered for `clsid`, or `unregistered` when the class is used
// without registration (loaded from its file).
std::string ProgIdOf(REFCLSID clsid, const char* unregistered);

}  // namespace vlcom
