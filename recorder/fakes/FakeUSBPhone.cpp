// A stand-in for the USB handset vendor's COM library in the tests: the
// driver class under the vendor's class id and ProgID (registered with
// regsvr32), a device collection of scripted handsets named "USB Phone <n>",
// and command objects that raise the handset events to their sinks when the
// test calls FakePhone_Raise.
#include "recorder/USBPhoneApi.h"

#include <windows.h>
#include <olectl.h>
#include <shlwapi.h>

#include <string>
#include <vector>

using namespace vlpc;

namespace {

HMODULE g_module = nullptr;
LONG g_live = 0;      // objects alive
int g_handsets = 1;   // handsets the collection holds
std::vector<IDispatch*> g_sinks;  // every advised sink of every command object

template <typename Base>
class Object : public Base {
public:
    Object() { InterlockedIncrement(&g_live); }
    virtual ~Object() { InterlockedDecrement(&g_live); }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return ULONG(n);
    }

protected:
    HRESULT Answer(REFIID riid, const IID& own, void** out) {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == own) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    LONG refs_ = 1;
};

class Commands;

class Point : public Object<IConnectionPoint> {
public:
    explicit Point(IConnectionPointContainer* owner) : owner_(owner) {}
    ~Point() override {
        for (IDispatch*& s : mine_) Drop(s);
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return Answer(riid, IID_IConnectionPoint, out);
    }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override {
        *iid = DIID_USBPhoneCommandsEvents;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** c) override {
        *c = owner_;
        owner_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override {
        IDispatch* d = nullptr;
        if (!sink || FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
            return CONNECT_E_CANNOTCONNECT;
        mine_.push_back(d);
        g_sinks.push_back(d);
        *cookie = DWORD(mine_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override {
        if (cookie == 0 || cookie > mine_.size() || !mine_[cookie - 1]) return CONNECT_E_NOCONNECTION;
        Drop(mine_[cookie - 1]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

private:
    static void Drop(IDispatch*& d) {
        if (!d) return;
        for (auto it = g_sinks.begin(); it != g_sinks.end(); ++it)
            if (*it == d) {
                g_sinks.erase(it);
                break;
            }
        d->Release();
        d = nullptr;
    }
    IConnectionPointContainer* owner_;  // not held: the container holds this point
    std::vector<IDispatch*> mine_;
};

class Commands : public Object<IUSBPhoneCommands>, public IConnectionPointContainer {
public:
    explicit Commands(std::wstring name) : name_(std::move(name)) {}
    ~Commands() override {
        if (point_) point_->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IConnectionPointContainer) {
            *out = static_cast<IConnectionPointContainer*>(this);
            AddRef();
            return S_OK;
        }
        return Answer(riid, IID_IUSBPhoneCommands, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Object::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Object::Release(); }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override {
        *name = SysAllocString(name_.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
        *out = nullptr;
        if (riid != DIID_USBPhoneCommandsEvents) return CONNECT_E_NOCONNECTION;
        if (!point_) point_ = new Point(this);
        *out = point_;
        point_->AddRef();
        return S_OK;
    }

private:
    std::wstring name_;
    Point* point_ = nullptr;
};

class Devices : public Object<IUSBPhoneDevices> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return Answer(riid, IID_IUSBPhoneDevices, out);
    }
    HRESULT STDMETHODCALLTYPE get_Count(long* count) override {
        *count = g_handsets;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, IUSBPhoneCommands** out) override {
        *out = nullptr;
        int n = 0;
        if (index.vt == VT_I4) {
            n = int(index.lVal);
        } else if (index.vt == VT_BSTR && index.bstrVal) {
            for (int i = 1; i <= g_handsets; ++i)
                if (Name(i) == index.bstrVal) n = i;
        }
        if (n < 1 || n > g_handsets) return E_INVALIDARG;
        *out = new Commands(Name(n));
        return S_OK;
    }

private:
    static std::wstring Name(int n) { return L"USB Phone " + std::to_wstring(n); }
};

class Driver : public Object<IUSBPhoneDriver> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return Answer(riid, IID_IUSBPhoneDriver, out);
    }
    HRESULT STDMETHODCALLTYPE get_Devices(IUSBPhoneDevices** out) override {
        *out = new Devices;
        return S_OK;
    }
};

class Factory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        Driver* d = new Driver;
        HRESULT hr = d->QueryInterface(riid, out);
        d->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
Factory g_factory;

const char kClsidKey[] = "CLSID\\{16D8A4B1-18BF-473F-81A4-892970281B96}";

bool SetValue(const std::string& key, const char* name, const std::string& value) {
    HKEY k;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr)) return false;
    LONG r = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_module = inst;
    return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (clsid != CLSID_MmUSBPhoneDriver) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, out);
}

HRESULT WINAPI DllCanUnloadNow() { return g_live == 0 ? S_OK : S_FALSE; }

HRESULT WINAPI DllRegisterServer() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(g_module, path, sizeof path);
    std::string clsidText = std::string(kClsidKey).substr(6);
    bool ok = SetValue(kClsidKey, nullptr, "MmUSBPhoneDriver Class") &&
              SetValue(std::string(kClsidKey) + "\\InprocServer32", nullptr, path) &&
              SetValue(std::string(kClsidKey) + "\\InprocServer32", "ThreadingModel", "Apartment") &&
              SetValue(std::string(kClsidKey) + "\\ProgID", nullptr, kUSBPhoneProgId) &&
              SetValue(kUSBPhoneProgId, nullptr, "MmUSBPhoneDriver Class") &&
              SetValue(std::string(kUSBPhoneProgId) + "\\CLSID", nullptr, clsidText);
    return ok ? S_OK : SELFREG_E_CLASS;
}

HRESULT WINAPI DllUnregisterServer() {
    SHDeleteKeyA(HKEY_CLASSES_ROOT, kClsidKey);
    SHDeleteKeyA(HKEY_CLASSES_ROOT, kUSBPhoneProgId);
    return S_OK;
}

// ---- script

void WINAPI FakePhone_SetHandsets(int count) { g_handsets = count; }

// Raises an event (a phone:: dispatch id) with its one or two arguments to
// every advised sink.
void WINAPI FakePhone_Raise(DISPID id, long first, long second) {
    std::vector<IDispatch*> sinks = g_sinks;
    for (IDispatch* s : sinks) s->AddRef();
    for (IDispatch* s : sinks) {
        VARIANT args[2];
        VariantInit(&args[0]);
        VariantInit(&args[1]);
        bool two = id == phone::OnPhoneDTMF || id == phone::OnPhoneFunc;
        // Last argument first.
        args[0].vt = VT_I4;
        args[0].lVal = two ? second : first;
        args[1].vt = VT_I4;
        args[1].lVal = first;
        DISPPARAMS p{args, nullptr, UINT(two ? 2 : 1), 0};
        s->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, nullptr, nullptr, nullptr);
        s->Release();
    }
}

int WINAPI FakePhone_LiveObjects() { return int(g_live); }
int WINAPI FakePhone_Sinks() { return int(g_sinks.size()); }

}  // extern "C"
