// A stand-in for the DPM recorder control: an in-process COM server that
// registers itself (regsvr32) under the control's ProgID, and a scripted
// recorder behind it. The recorder's drive is a real folder; its recordings
// are the files in it. Events reach the sink on the creating thread through
// a hidden window, as a control's events reach its host through the
// host's message loop. A test scripts it through the Fake* exports of the
// very module that COM loaded.
#include "devices/DPMControlApi.h"
#include "devices/DPMUnknown.h"
#include "devices/testing/fakes/FakeDPMControl.h"

#include <windows.h>
#include <oleauto.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using namespace vl::dev;

namespace {

// Set by DllMain; the instance of the control window class and the file written by
// DllRegisterServer.
HMODULE gModule = nullptr;
// Live objects plus LockServer locks; DllCanUnloadNow answers S_OK only at zero.
LONG gObjects = 0;
// FakeDpmButtons posts to these; each control adds its window when built and takes it out before
// destroying it.
std::vector<HWND> gControlWindows;  // of the controls alive

struct TInfo {
    // What get_FileInfo reports for a name with no FakeDpmFileInfo entry.
    std::string date = "260101", time = "120000";
    LONG ms = 61000;
};

// All scripted state and recorded calls, shared by every control and replaced as a whole by
// FakeDpmReset.
struct TScript {
    int connectAfterMs = 50;  // -1: the recorder never connects
    std::wstring drive;       // empty: no recorder drive
    std::map<std::string, TInfo> infos;
    std::vector<std::string> extraNames;  // named after the drive's files
    std::map<std::string, HRESULT> failures;
    std::map<std::string, int> calls;
    std::vector<int> lamps;
    WAVEFORMATEX format{};
} g;

// Every call is counted, failing or not; a method scripted with hr 0 answers S_OK, so scripting 0
// lifts a failure.
HRESULT Enter(const char* method) {
    ++g.calls[method];
    auto it = g.failures.find(method);
    return it == g.failures.end() ? S_OK : it->second;
}

std::string Narrow(const wchar_t* w) {
    std::string s;
    // Null gives an empty string; characters above 255 become '?'.
    for (; w && *w; ++w) s += static_cast<char>(*w < 256 ? *w : '?');
    return s;
}

// Widens the text byte by byte; the new BSTR goes to the caller.
BSTR Bstr(const std::string& s) { return SysAllocString(std::wstring(s.begin(), s.end()).c_str()); }

// The recordings on the drive, by name.
std::vector<std::string> FilesOn(const std::wstring& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    // dir is used as a prefix of the pattern, so it needs its trailing backslash; a missing folder
    // gives no names.
    HANDLE h = FindFirstFileW((dir + L"*.*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(Narrow(found.cFileName));
    while (FindNextFileW(h, &found));
    FindClose(h);
    // Sorted, so the file list numbers the files the same way on every call.
    std::sort(names.begin(), names.end());
    return names;
}

// One object of the control, counted for DllCanUnloadNow.
template <class I>
class TObject : public TDPMUnknown<I> {
public:
    // Counted from construction to destruction, so DllCanUnloadNow holds the module while any
    // object lives.
    explicit TObject(REFIID iid) : TDPMUnknown<I>(iid) { InterlockedIncrement(&gObjects); }
    ~TObject() override { InterlockedDecrement(&gObjects); }
};

class TFileInfo : public TObject<IDPMFileInfo> {
public:
    TFileInfo(std::string name, TInfo info) : TObject(IID_IDPMFileInfo), name_(std::move(name)), info_(info) {}
    HRESULT STDMETHODCALLTYPE get_FileName(BSTR* v) override { *v = Bstr(name_); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_DateText(BSTR* v) override { *v = Bstr(info_.date); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_TimeText(BSTR* v) override { *v = Bstr(info_.time); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_Duration(LONG* v) override { *v = info_.ms; return S_OK; }

private:
    std::string name_;
    TInfo info_;
};

class TFileList : public TObject<IDPMFileList> {
public:
    TFileList() : TObject(IID_IDPMFileList) {}
    HRESULT STDMETHODCALLTYPE SelectPath(BSTR path) override {
        // A scripted failure keeps the previous list. Extra names come after the sorted files:
        // files A and B with extra name X give a count of 3 and X as number 3.
        if (HRESULT hr = Enter("SelectPath")) return hr;
        names_ = FilesOn(path ? path : L"");
        names_.insert(names_.end(), g.extraNames.begin(), g.extraNames.end());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Count(LONG* n) override { *n = static_cast<LONG>(names_.size()); return S_OK; }
    HRESULT STDMETHODCALLTYPE get_FileName(LONG number, BSTR* name) override {
        // Numbers are 1-based; 0 or anything past the count is E_INVALIDARG.
        if (number < 1 || static_cast<size_t>(number) > names_.size()) return E_INVALIDARG;
        *name = Bstr(names_[number - 1]);
        return S_OK;
    }

private:
    std::vector<std::string> names_;
};

class TDevice : public TObject<IDPMDevice> {
public:
    TDevice() : TObject(IID_IDPMDevice) {}
    HRESULT STDMETHODCALLTYPE get_Path(BSTR* path) override {
        // A scripted failure is answered before a missing drive is.
        if (HRESULT hr = Enter("get_Path")) return hr;
        if (g.drive.empty()) return static_cast<HRESULT>(0x80040A01);  // NoDeviceConnected
        *path = SysAllocString(g.drive.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetLamp(LONG a, LONG b) override {
        if (HRESULT hr = Enter("SetLamp")) return hr;
        // Each call adds one pair, read back flat by FakeDpmLamps.
        g.lamps.push_back(a);
        g.lamps.push_back(b);
        return S_OK;
    }
};

constexpr UINT_PTR kConnectTimer = 1;

class TControl : public TObject<IDPMControl> {
public:
    TControl() : TObject(IID_IDPMControl) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = gModule;
        wc.lpszClassName = "FakeDPMControlWindow";
        // For every control after the first this registration fails because the class exists
        // already; the window is still created from that class.
        RegisterClassA(&wc);
        // A message-only window ties the connect timer and button events to the creating thread's
        // message loop.
        wnd_ = CreateWindowA(wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, gModule, nullptr);
        // Proc finds the control through this pointer.
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        gControlWindows.push_back(wnd_);
    }
    ~TControl() override {
        // Taken out of the list first, so no later FakeDpmButtons posts to a destroyed window;
        // DestroyWindow also ends a pending connect timer.
        gControlWindows.erase(std::find(gControlWindows.begin(), gControlWindows.end(), wnd_));
        DestroyWindow(wnd_);
        if (sink_) sink_->Release();
    }

    HRESULT STDMETHODCALLTYPE Advise(IDPMControlEvents* sink) override {
        if (!sink) return E_POINTER;
        // The new sink gets its reference before the old one is released, so advising the same
        // sink again keeps it alive.
        sink->AddRef();
        if (sink_) sink_->Release();
        sink_ = sink;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Unadvise() override {
        if (sink_) sink_->Release();
        sink_ = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Open(LONG) override {
        if (HRESULT hr = Enter("Open")) return hr;
        // Only the first Open of a control starts a connect, since connecting_ is never reset. The
        // delay is read now, so a later FakeDpmConnectAfter doesn't change a pending connect; 0
        // becomes 1 ms and -1 starts nothing.
        if (!connecting_ && g.connectAfterMs >= 0) {
            connecting_ = true;
            SetTimer(wnd_, kConnectTimer, static_cast<UINT>(std::max(1, g.connectAfterMs)), nullptr);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override { return Enter("Close"); }
    HRESULT STDMETHODCALLTYPE SetOutputFormat(const WAVEFORMATEX* f) override {
        if (HRESULT hr = Enter("SetOutputFormat")) return hr;
        g.format = *f;
        return S_OK;
    }
    // The recording's bytes become the samples of a WAV file of the format set.
    HRESULT STDMETHODCALLTYPE ConvertFile(BSTR source, BSTR target, LONG, LONG) override {
        HRESULT hr = Enter("ConvertFile");
        std::ifstream in(source ? source : L"", std::ios::binary);
        // A scripted failure or a missing source goes both to the sink's Error and back to the
        // caller.
        if (!hr && !in) hr = static_cast<HRESULT>(0x80040A05);  // dpmCtrlFileNotFound
        if (hr) {
            if (sink_) sink_->Error(hr);
            return hr;
        }
        std::vector<char> data(std::istreambuf_iterator<char>(in), {});
        // An odd byte count loses its last byte: 5 bytes give 4.
        data.resize(data.size() / 2 * 2);
        if (sink_) sink_->Progress(50);
        std::ofstream out(target, std::ios::binary);
        auto put32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        const uint32_t size = static_cast<uint32_t>(data.size());
        out.write("RIFF", 4);
        // The RIFF size counts what follows it: 4 for "WAVE", 8 + 16 for the format chunk, 8 for
        // the data header, then the data.
        put32(36 + size);
        out.write("WAVEfmt ", 8);
        put32(16);
        // Only the first 16 bytes of WAVEFORMATEX are written, which leaves cbSize out and matches
        // the chunk size of 16.
        out.write(reinterpret_cast<const char*>(&g.format), 16);
        out.write("data", 4);
        put32(size);
        out.write(data.data(), size);
        if (sink_) sink_->Progress(100);
        // E_FAIL when any write failed; the sink has seen Progress 100 either way.
        return out ? S_OK : E_FAIL;
    }
    HRESULT STDMETHODCALLTYPE get_Device(IDPMDevice** d) override {
        if (HRESULT hr = Enter("get_Device")) return hr;
        *d = new TDevice();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_FileList(IDPMFileList** l) override {
        if (HRESULT hr = Enter("get_FileList")) return hr;
        *l = new TFileList();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_FileInfo(BSTR path, IDPMFileInfo** info) override {
        if (HRESULT hr = Enter("get_FileInfo")) return hr;
        std::string full = Narrow(path);
        // Infos are looked up by the bare name after the last backslash, while the object reports
        // the full path; a path without a backslash is used whole, since npos + 1 wraps to 0.
        const std::string name = full.substr(full.find_last_of('\\') + 1);
        auto it = g.infos.find(name);
        *info = new TFileInfo(full, it == g.infos.end() ? TInfo{} : it->second);
        return S_OK;
    }

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<TControl*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (self && msg == WM_TIMER && wp == kConnectTimer) {
            // The timer is killed first, so the connect fires only once.
            KillTimer(w, kConnectTimer);
            // The extra reference keeps the control alive if the sink releases it from inside an
            // event.
            self->AddRef();
            if (self->sink_) {
                self->sink_->DeviceConnected();
                self->sink_->DeviceReady();
            }
            self->Release();
            return 0;
        }
        // Posted by FakeDpmButtons with the button code in wp.
        if (self && msg == vl::dev::testing::kFakeDpmButtonMessage) {
            self->AddRef();
            if (self->sink_) self->sink_->Button(static_cast<LONG>(wp));
            self->Release();
            return 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
    HWND wnd_ = nullptr;
    IDPMControlEvents* sink_ = nullptr;
    bool connecting_ = false;
};

// One static factory: AddRef and Release only answer fixed counts and never delete it.
class TFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        // Aggregation is refused.
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* c = new TControl();
        const HRESULT hr = c->QueryInterface(riid, out);
        c->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        // Locks count with the objects, so a locked server reports that it can't unload.
        lock ? InterlockedIncrement(&gObjects) : InterlockedDecrement(&gObjects);
        return S_OK;
    }
} gFactory;

std::string ClsidText() {
    wchar_t w[64];
    // The CLSID in its braced text form, as the registry key uses it.
    StringFromGUID2(CLSID_DPMControl, w, 64);
    return Narrow(w);
}

bool SetKey(const std::string& key, const char* name, const std::string& value) {
    HKEY k;
    // Any nonzero result of RegCreateKeyExA counts as failure; a null name writes the key's
    // default value.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr)) return false;
    const bool ok = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
}

const std::string kProgId = "DPMControl.DPMControl";

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) gModule = module;
    return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    if (!IsEqualCLSID(clsid, CLSID_DPMControl)) return CLASS_E_CLASSNOTAVAILABLE;
    return gFactory.QueryInterface(riid, out);
}

HRESULT WINAPI DllCanUnloadNow() { return gObjects == 0 ? S_OK : S_FALSE; }

HRESULT WINAPI DllRegisterServer() {
    char path[MAX_PATH];
    GetModuleFileNameA(gModule, path, MAX_PATH);
    const std::string clsid = "CLSID\\" + ClsidText();
    // Writes the class key with its server path and apartment threading, the ProgID under the
    // class, and the ProgID key pointing back; && stops at the first failed write.
    const bool ok = SetKey(clsid, nullptr, "DPM recorder control (stand-in)") &&
                    SetKey(clsid + "\\InprocServer32", nullptr, path) &&
                    SetKey(clsid + "\\InprocServer32", "ThreadingModel", "Apartment") &&
                    SetKey(clsid + "\\ProgID", nullptr, kProgId) && SetKey(kProgId + "\\CLSID", nullptr, ClsidText());
    return ok ? S_OK : E_FAIL;
}

HRESULT WINAPI DllUnregisterServer() {
    // Deletes both trees and answers S_OK whatever the results.
    SHDeleteKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + ClsidText()).c_str());
    SHDeleteKeyA(HKEY_CLASSES_ROOT, kProgId.c_str());
    return S_OK;
}

// ---- script ------------------------------------------------------------

void WINAPI FakeDpmReset() { g = TScript{}; }
// The recorder connects that long after the first open; -1 never.
void WINAPI FakeDpmConnectAfter(int32_t ms) { g.connectAfterMs = ms; }
// The folder that stands for the recorder's drive (empty: none).
void WINAPI FakeDpmDrive(const char* path) {
    // Widened byte by byte; FilesOn appends "*.*" straight to it, so a folder path needs its
    // trailing backslash.
    const std::string s = path ? path : "";
    g.drive.assign(s.begin(), s.end());
}
void WINAPI FakeDpmFileInfo(const char* name, const char* date, const char* time, int32_t ms) {
    // Keyed by bare file name; a later call for the same name replaces the entry.
    g.infos[name] = TInfo{date, time, ms};
}
// The recorder's buttons: one event each, all queued at once on every
// control alive.
void WINAPI FakeDpmButtons(const int32_t* codes, int32_t n) {
    // Posted, not sent: the events arrive only when the creating thread pumps messages, in order
    // per control, and controls created later get none of these.
    for (HWND w : gControlWindows)
        for (int32_t i = 0; i < n; ++i) PostMessageA(w, vl::dev::testing::kFakeDpmButtonMessage, static_cast<WPARAM>(codes[i]), 0);
}
// A control that names a recording so: the name follows the drive's files.
void WINAPI FakeDpmExtraName(const char* name) { g.extraNames.push_back(name ? name : ""); }
// Every later call of method answers hr.
void WINAPI FakeDpmFail(const char* method, int32_t hr) { g.failures[method] = hr; }
// operator[] adds a zero entry for a method never called.
int32_t WINAPI FakeDpmCalls(const char* method) { return g.calls[method]; }
// The lamp pairs set so far, flattened; the count of numbers.
int32_t WINAPI FakeDpmLamps(int32_t* out, int32_t max) {
    // Copies at most max numbers but returns the full count: with 3 pairs and max 4 it copies 4
    // and returns 6.
    const int32_t n = std::min<int32_t>(max, static_cast<int32_t>(g.lamps.size()));
    std::copy(g.lamps.begin(), g.lamps.begin() + n, out);
    return static_cast<int32_t>(g.lamps.size());
}
void WINAPI FakeDpmClearLamps() { g.lamps.clear(); }

}  // extern "C"
