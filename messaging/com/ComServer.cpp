/*
 * Does the work behind an in-process server's four exports, driven by a ComServer table.
 * ServerGetClassObject finds the CLSID in the table and hands out a new ClassFactory whose
 * CreateInstance calls that class's create function. ServerCanUnloadNow checks the shared object
 * and lock counts before dropping the cached type library. ServerRegister registers the type
 * library embedded in the module and writes each class's ProgID and CLSID keys under
 * HKEY_CLASSES_ROOT, and ServerUnregister deletes them. Each factory is RefCounted, so while one
 * is alive the server counts as in use.
 */
#include "messaging/com/ComServer.h"

#include <olectl.h>
#include <oleauto.h>
#include <shlwapi.h>

#include <string>

#include "messaging/com/ComModule.h"

namespace vlcom {

namespace {

class ClassFactory : public IClassFactory, public RefCounted {
public:
    explicit ClassFactory(CreateFunction create) : create_(create) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
    // The out pointer is nulled before anything else, so a refused aggregation or a failing create
    // function leaves the caller with null.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        return create_(riid, out);
    }
    // Feeds the module-wide lock count that CanUnload consults, so a locked server stays loaded
    // with no objects alive.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        vlcom::LockServer(lock != FALSE);
        return S_OK;
    }

private:
    CreateFunction create_;
};

// StringFromGUID2 writes the braced text form, 38 characters plus the terminator, which fits the
// 40-character buffer.
std::wstring GuidText(REFGUID g) {
    wchar_t text[40] = {};
    StringFromGUID2(g, text, 40);
    return text;
}

// Copies each char into a wchar_t by value, with no code-page conversion; only ASCII text passes
// through unchanged.
std::wstring Wide(const char* s) { return std::wstring(s, s + strlen(s)); }

bool SetKey(const std::wstring& path, const wchar_t* valueName, const std::wstring& value) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // REG_SZ takes its size in bytes, including the terminating NUL: "ab" is 3 wide characters,
    // which is 6 bytes.
    LONG rc = RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

}  // namespace

HRESULT ServerGetClassObject(const ComServer& server, REFCLSID clsid, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (int i = 0; i < server.classCount; ++i) {
        if (!IsEqualCLSID(clsid, *server.classes[i].clsid)) continue;
        // The factory starts with one reference. QueryInterface adds one on success and Release
        // drops the first, so on E_NOINTERFACE the factory deletes itself.
        ClassFactory* f = new ClassFactory(server.classes[i].create);
        HRESULT hr = f->QueryInterface(riid, out);
        f->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerCanUnloadNow() {
    if (!CanUnload()) return S_FALSE;
    ReleaseModuleTypeLib();
    return S_OK;
}

HRESULT ServerRegister(const ComServer& server) {
    std::wstring path = ModulePath();
    ITypeLib* lib = nullptr;
    // REGKIND_NONE only loads the library; RegisterTypeLib then records this module's path as its
    // location, with no help folder.
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
    if (FAILED(hr)) return SELFREG_E_TYPELIB;
    hr = RegisterTypeLib(lib, const_cast<OLECHAR*>(path.c_str()), nullptr);
    lib->Release();
    if (FAILED(hr)) return SELFREG_E_TYPELIB;
    std::wstring libId = GuidText(*server.libId);
    // Major 1 and minor 0 give "1.0".
    std::wstring version = std::to_wstring(server.majorVersion) + L"." + std::to_wstring(server.minorVersion);
    for (int i = 0; i < server.classCount; ++i) {
        const ComClass& c = server.classes[i];
        std::wstring progId = Wide(c.progId);
        std::wstring clsKey = L"CLSID\\" + GuidText(*c.clsid);
        // The chain stops at the first write that fails and returns SELFREG_E_CLASS; keys already
        // written for this class and for earlier classes stay in place.
        bool ok = SetKey(progId, nullptr, progId) && SetKey(progId + L"\\CLSID", nullptr, GuidText(*c.clsid)) &&
                  SetKey(clsKey, nullptr, progId) && SetKey(clsKey + L"\\InprocServer32", nullptr, path) &&
                  SetKey(clsKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                  SetKey(clsKey + L"\\ProgID", nullptr, progId) && SetKey(clsKey + L"\\TypeLib", nullptr, libId) &&
                  SetKey(clsKey + L"\\VERSION", nullptr, version);
        if (!ok) return SELFREG_E_CLASS;
    }
    return S_OK;
}

HRESULT ServerUnregister(const ComServer& server) {
    for (int i = 0; i < server.classCount; ++i) {
        const ComClass& c = server.classes[i];
        // SHDeleteKeyW removes the whole subtree, InprocServer32 and the other subkeys included;
        // its result is ignored.
        SHDeleteKeyW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(*c.clsid)).c_str());
        SHDeleteKeyW(HKEY_CLASSES_ROOT, Wide(c.progId).c_str());
    }
    // Absent registrations are not an error: unregistering twice succeeds.
    UnRegisterTypeLib(*server.libId, server.majorVersion, server.minorVersion, server.lcid, SYS_WIN32);
    return S_OK;
}

}  // namespace vlcom
