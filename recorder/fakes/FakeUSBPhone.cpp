// A stand-in for the USB handset vendor's COM library in the tests: the
// driver class under the vendor's class id and ProgID (registered with
// regsvr32, type library included), a device collection of scripted handsets
// named "USB Phone <n>", and command objects that raise the handset events to
// their sinks when the test calls FakePhone_Raise.
#include "recorder/USBPhoneApi.h"
#include "soundkernel/libshared/com/ComModule.h"
#include "soundkernel/libshared/com/ComServer.h"
#include "soundkernel/libshared/com/ConnectionPoint.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

using namespace vlpc;

namespace {

// {3E8C2B71-6A0D-4F5E-B7C9-2D41A6F08E35}
const GUID LIBID_USBPhoneLib = {0x3E8C2B71, 0x6A0D, 0x4F5E, {0xB7, 0xC9, 0x2D, 0x41, 0xA6, 0xF0, 0x8E, 0x35}};

int g_handsets = 1;  // handsets the collection holds

HRESULT Answer(IUnknown* self, REFIID riid, const IID& own, void** out) {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == own) {
        *out = self;
        self->AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

class Commands;
std::vector<Commands*> g_commands;  // every live command object
// The object raising an event now, and whether one went away meanwhile:
// like the vendor's library, the stand-in holds no reference of its own
// while it raises an event, so a sink that releases the last one frees the
// object under its feet.
Commands* g_firing = nullptr;
int g_releasedWhileFiring = 0;

class Commands final : public IUSBPhoneCommands, public IConnectionPointContainer, public vlcom::RefCounted {
public:
    explicit Commands(std::wstring name) : name_(std::move(name)) { g_commands.push_back(this); }
    ~Commands() override {
        if (g_firing == this) ++g_releasedWhileFiring;
        g_commands.erase(std::find(g_commands.begin(), g_commands.end(), this));
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IConnectionPointContainer && out) {
            *out = static_cast<IConnectionPointContainer*>(this);
            AddRef();
            return S_OK;
        }
        return Answer(static_cast<IUSBPhoneCommands*>(this), riid, IID_IUSBPhoneCommands, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override {
        *name = SysAllocString(name_.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
        return vlcom::EnumSingleConnectionPoint(point_, out);
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
        return vlcom::FindSingleConnectionPoint(point_, riid, out);
    }

    // Nothing of this object is touched once the event has been raised.
    void Raise(DISPID id, const VARIANT* args, UINT count) {
        g_firing = this;
        point_.Fire(id, args, count);
        g_firing = nullptr;
    }
    int Sinks() {
        int n = 0;
        IEnumConnections* e = nullptr;
        if (SUCCEEDED(point_.EnumConnections(&e)) && e) {
            CONNECTDATA cd;
            while (e->Next(1, &cd, nullptr) == S_OK) {
                cd.pUnk->Release();
                ++n;
            }
            e->Release();
        }
        return n;
    }

private:
    std::wstring name_;
    vlcom::ConnectionPoint point_{this, DIID_USBPhoneCommandsEvents};
};

class Devices final : public IUSBPhoneDevices, public vlcom::RefCounted {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return Answer(this, riid, IID_IUSBPhoneDevices, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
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

class Driver final : public IUSBPhoneDriver, public vlcom::RefCounted {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        return Answer(this, riid, IID_IUSBPhoneDriver, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }
    HRESULT STDMETHODCALLTYPE get_Devices(IUSBPhoneDevices** out) override {
        *out = new Devices;
        return S_OK;
    }
};

HRESULT CreateDriver(REFIID riid, void** out) { return vlcom::CreateAndQuery(new (std::nothrow) Driver, riid, out); }

const vlcom::ComClass kClasses[] = {
    {&CLSID_MmUSBPhoneDriver, kUSBPhoneProgId, nullptr, "MmUSBPhoneDriver Class", false, CreateDriver}};
const vlcom::ComServer kServer = {&LIBID_USBPhoneLib, 1, 0, 0, kClasses, 1, false};

}  // namespace

extern "C" {

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    return vlcom::ServerGetClassObject(kServer, clsid, riid, out);
}
HRESULT WINAPI DllCanUnloadNow() { return vlcom::ServerCanUnloadNow(); }
HRESULT WINAPI DllRegisterServer() { return vlcom::ServerRegister(kServer); }
HRESULT WINAPI DllUnregisterServer() { return vlcom::ServerUnregister(kServer); }

// ---- script

void WINAPI FakePhone_SetHandsets(int count) { g_handsets = count; }

// Raises an event (a phone:: dispatch id) with its one or two arguments on
// every command object, holding no reference to it meanwhile.
void WINAPI FakePhone_Raise(DISPID id, long first, long second) {
    bool two = id == phone::OnPhoneDTMF || id == phone::OnPhoneFunc;
    VARIANT args[2];  // last argument first
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_I4;
    args[0].lVal = two ? second : first;
    args[1].vt = VT_I4;
    args[1].lVal = first;
    std::vector<Commands*> all = g_commands;
    for (Commands* c : all)
        if (std::find(g_commands.begin(), g_commands.end(), c) != g_commands.end()) c->Raise(id, args, two ? 2 : 1);
}

// How many command objects were freed while they raised an event.
int WINAPI FakePhone_ReleasedWhileFiring() { return g_releasedWhileFiring; }

// 0 when nothing of the library is in use (it could be unloaded).
int WINAPI FakePhone_LiveObjects() { return vlcom::CanUnload() ? 0 : 1; }

int WINAPI FakePhone_Sinks() {
    int n = 0;
    for (Commands* c : g_commands) n += c->Sinks();
    return n;
}

}  // extern "C"
