/*
 * Implements the entry points of an in-process COM server from a ComServer table of classes.
 * ServerGetClassObject makes a new class factory for a matching CLSID, and the factory's
 * CreateInstance calls that class's create function. ServerCanUnloadNow answers from the shared
 * object and lock counts and drops the cached type library once both are zero. ServerRegister
 * registers the type library and then writes, under HKEY_CLASSES_ROOT, every value that
 * ClassRegistration lists for each class; ServerUnregister deletes the roots named by
 * ClassRegistrationRoots and unregisters the type library.
 */
#include "soundkernel/libshared/com/ComServer.h"

#include <olectl.h>
#include <oleauto.h>
#include <shlwapi.h>

#include <cstdio>
#include <new>

#include "soundkernel/libshared/com/ComModule.h"

namespace vlcom {

namespace {

// A class object is an object of the server like any other: while a caller
// holds one, the server stays loaded.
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
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Aggregation is refused, so create_ only ever makes standalone objects.
        if (outer) return CLASS_E_NOAGGREGATION;
        return create_(riid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        // Server locks count toward CanUnload together with the live objects.
        vlcom::LockServer(lock != FALSE);
        return S_OK;
    }

private:
    CreateFunction create_;
};

bool WriteValue(const RegistryValue& v) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, v.key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG rc = ERROR_SUCCESS;
    // A key-only entry creates the key and writes no value; otherwise an empty name writes the
    // key's default value, and the length includes the terminating zero.
    if (!v.keyOnly)
        rc = RegSetValueExA(key, v.name.empty() ? nullptr : v.name.c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(v.value.c_str()), static_cast<DWORD>(v.value.size() + 1));
    RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

std::string AnsiModulePath() {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(ThisModule(), path, MAX_PATH);
    // Zero means failure and MAX_PATH means a truncated path; both give an empty string, which
    // ServerRegister rejects.
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

}  // namespace

HRESULT ServerGetClassObject(const ComServer& server, REFCLSID clsid, REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    for (int i = 0; i < server.classCount; ++i) {
        if (!IsEqualCLSID(clsid, *server.classes[i].clsid)) continue;
        // A fresh factory is made on each call; CreateAndQuery drops the creating reference, so
        // the queried pointer holds the only one.
        return CreateAndQuery(new (std::nothrow) ClassFactory(server.classes[i].create), riid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerCanUnloadNow() {
    if (!CanUnload()) return S_FALSE;
    // The cached type library is released only when no object or lock remains.
    ReleaseModuleTypeLib();
    return S_OK;
}

std::string GuidText(REFGUID g) {
    // The text is 38 characters (two braces, 32 hex digits, four dashes), which with the
    // terminator fits in 40.
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                  g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

std::vector<RegistryValue> ClassRegistration(const ComServer& server, const ComClass& c,
                                             const std::string& modulePath) {
    const std::string progId = c.progId;
    // A class without a title is described by its ProgID.
    const std::string title = c.title ? c.title : progId;
    const std::string clsid = GuidText(*c.clsid);
    const std::string clsidKey = "CLSID\\" + clsid;
    std::vector<RegistryValue> values = {{progId, "", title}, {progId + "\\CLSID", "", clsid}};
    if (c.independentProgId) {
        const std::string independent = c.independentProgId;
        values.push_back({independent, "", title});
        values.push_back({independent + "\\CLSID", "", clsid});
        // CurVer points the version-independent ProgID at the versioned one.
        values.push_back({independent + "\\CurVer", "", progId});
    }
    values.push_back({clsidKey, "", title});
    values.push_back({clsidKey + "\\ProgID", "", progId});
    if (c.independentProgId) values.push_back({clsidKey + "\\VersionIndependentProgID", "", c.independentProgId});
    values.push_back({clsidKey + "\\InprocServer32", "", modulePath});
    // Every class is registered for apartment threading.
    values.push_back({clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"});
    values.push_back({clsidKey + "\\TypeLib", "", GuidText(*server.libId)});
    if (server.versionKey)
        values.push_back({clsidKey + "\\VERSION", "",
                          std::to_string(server.majorVersion) + "." + std::to_string(server.minorVersion)});
    // The trailing true marks a key-only entry, so WriteValue creates Programmable as an empty
    // key.
    if (c.programmable) values.push_back({clsidKey + "\\Programmable", "", "", true});
    return values;
}

// Only the top keys are listed; ServerUnregister deletes each one with SHDeleteKeyA, which also
// removes everything ClassRegistration wrote beneath it.
std::vector<std::string> ClassRegistrationRoots(const ComClass& c) {
    std::vector<std::string> roots = {c.progId};
    if (c.independentProgId) roots.push_back(c.independentProgId);
    roots.push_back("CLSID\\" + GuidText(*c.clsid));
    return roots;
}

HRESULT ServerRegister(const ComServer& server) {
    // Nothing is written for a module whose type library does not load.
    std::wstring widePath = ModulePath();
    std::string path = AnsiModulePath();
    // If the path cannot be read in either form, registration stops before anything is written.
    if (widePath.empty() || path.empty()) return SELFREG_E_CLASS;
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadTypeLibEx(widePath.c_str(), REGKIND_NONE, &lib);
    if (FAILED(hr)) return SELFREG_E_TYPELIB;
    hr = RegisterTypeLib(lib, const_cast<OLECHAR*>(widePath.c_str()), nullptr);
    lib->Release();
    if (FAILED(hr)) return SELFREG_E_TYPELIB;
    // The first value that cannot be written stops registration; the values already written stay.
    for (int i = 0; i < server.classCount; ++i)
        for (const RegistryValue& v : ClassRegistration(server, server.classes[i], path))
            if (!WriteValue(v)) return SELFREG_E_CLASS;
    return S_OK;
}

HRESULT ServerUnregister(const ComServer& server) {
    // Registrations that are absent already are not an error: unregistering
    // twice succeeds; keys that stay behind are.
    HRESULT result = S_OK;
    for (int i = 0; i < server.classCount; ++i) {
        for (const std::string& root : ClassRegistrationRoots(server.classes[i])) {
            DWORD rc = SHDeleteKeyA(HKEY_CLASSES_ROOT, root.c_str());
            // A key that is already absent counts as removed; any other failure is recorded, and
            // the loop goes on with the remaining roots.
            if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) result = SELFREG_E_CLASS;
        }
    }
    HRESULT hr = UnRegisterTypeLib(*server.libId, server.majorVersion, server.minorVersion, server.lcid, SYS_WIN32);
    // A type library that is not registered, or a registry access failure, does not fail
    // unregistration; a class failure recorded earlier keeps its code.
    if (FAILED(hr) && hr != TYPE_E_REGISTRYACCESS && hr != TYPE_E_LIBNOTREGISTERED && SUCCEEDED(result))
        result = SELFREG_E_TYPELIB;
    return result;
}

}  // namespace vlcom
