/*
 * Wraps an in-process COM control. The constructor joins a single-threaded apartment, creates the
 * control from its ProgID and registers an event sink that forwards the control's events to the
 * owner's callbacks. Each method forwards one call, converting strings between the ANSI code page
 * and BSTR and turning every failed HRESULT into EDPMControl. The file list interface is fetched
 * by SelectPath and needed by FileCount and FileName. ReleaseAll detaches the sink, unregisters it
 * and releases every interface before leaving the apartment.
 */
#include "devices/TDPMControl.h"

#include "devices/DPMUnknown.h"

#include <oleauto.h>

#include <cstdio>

namespace vl::dev {

namespace {

// Only failure codes throw; success codes such as S_FALSE pass through.
void Check(HRESULT hr) {
    if (FAILED(hr)) throw EDPMControl(hr);
}

std::wstring Wide(const std::string& s) {
    // MultiByteToWideChar fails on a zero length, so an empty string returns at once.
    if (s.empty()) return {};
    // The first call gives the needed length and the second fills the buffer; no terminator is
    // counted.
    std::wstring w(MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()));
    return w;
}

// Takes the string out of a BSTR the control handed over, freeing it.
std::string Narrow(BSTR b) {
    std::string s;
    if (b) {
        // SysStringLen gives the length without the terminator, and a null BSTR yields an empty
        // string with nothing to free.
        const int n = static_cast<int>(SysStringLen(b));
        s.assign(WideCharToMultiByte(CP_ACP, 0, b, n, nullptr, 0, nullptr, nullptr), '\0');
        WideCharToMultiByte(CP_ACP, 0, b, n, s.data(), static_cast<int>(s.size()), nullptr, nullptr);
        SysFreeString(b);
    }
    return s;
}

// A BSTR argument for the time of one call.
class TBstr {
public:
    // The BSTR lives exactly as long as the TBstr, which each caller keeps on the stack across the
    // one call it is passed to.
    explicit TBstr(const std::string& s) : b_(SysAllocString(Wide(s).c_str())) {}
    ~TBstr() { SysFreeString(b_); }
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;
    operator BSTR() const { return b_; }

private:
    BSTR b_;
};

template <class T>
void ReleaseAndClear(T*& p) {
    // Nulling the pointer makes a second ReleaseAll a no-op for it.
    if (p) p->Release();
    p = nullptr;
}

std::string MessageOf(HRESULT hr) {
    // The message is cut to fit 96 bytes, and the code follows its name as eight hex digits:
    // 0x80070057 gives INVALIDARG 80070057.
    char buf[96];
    std::snprintf(buf, sizeof buf, "Fehler bei DPM9400: %s %08lX", DpmErrorName(static_cast<uint32_t>(hr)),
                  static_cast<unsigned long>(hr));
    return buf;
}

}  // namespace

EDPMControl::EDPMControl(HRESULT hr) : std::runtime_error(MessageOf(hr)), hr_(hr) {}

const char* DpmErrorName(uint32_t code) {
    static const struct {
        uint32_t code;
        const char* name;
    } kNames[] = {
        {0, "OK"},
        {0x80004001, "NOTIMPL"},
        {0x80004003, "POINTER"},
        {0x80004005, "FAIL"},
        {0x800409FE, "dpmCtrlNotSupported"},
        {0x800409FF, "NotInitialized"},
        {0x80040A01, "NoDeviceConnected"},
        {0x80040A02, "Usb Interface"},
        {0x80040A03, "dpmCtrlPathNotFound"},
        {0x80040A04, "dpmCtrlNoInstructionFile"},
        {0x80040A05, "dpmCtrlFileNotFound"},
        {0x80040A06, "dpmCtrlFileExists"},
        {0x80040A07, "dpmCtrlInvalidWaveFormat"},
        {0x80040A08, "dpmCtrlInvalidFile"},
        {0x80040A09, "dpmCtrlFileReadOnly"},
        {0x80040A0A, "dpmCtrlReadDeviceConfiguration"},
        {0x80040A0B, "dpmCtrlWriteDeviceConfiguration"},
        {0x80040A0C, "dpmCtrlOutOfDiskSpace"},
        {0x80040A0D, "dpmCtrlAudioFormatNotSupported"},
        {0x80040A0E, "dpmCtrlOperationCancelled"},
        {0x80040A0F, "dpmCtrlNoDrive"},
        {0x80040A10, "dpmCtrlDiskWriteProtected"},
        {0x80040A11, "dpmCtrlAccessDenied"},
        {0x8007000E, "OUTOFMEMORY"},
        {0x80070057, "INVALIDARG"},
    };
    // This is a linear search, and a code not in the table gives Unknown ERROR.
    for (const auto& n : kNames)
        if (n.code == code) return n.name;
    return "Unknown ERROR";
}

// Receives the control's events and hands them to the owner's callbacks.
// An event that arrives while the owner is being destroyed is dropped.
class TDPMControl::TEventSink : public TDPMUnknown<IDPMControlEvents> {
public:
    explicit TEventSink(TDPMControl* owner) : TDPMUnknown(IID_IDPMControlEvents), owner_(owner) {}
    void Detach() { owner_ = nullptr; }

    HRESULT STDMETHODCALLTYPE DeviceConnected() override { return Raise(&TDPMControl::OnDPMEventDeviceConnected); }
    HRESULT STDMETHODCALLTYPE DeviceDisconnected() override {
        return Raise(&TDPMControl::OnDPMEventDeviceDisconnected);
    }
    HRESULT STDMETHODCALLTYPE DeviceReady() override { return Raise(&TDPMControl::OnDPMEventDeviceReady); }
    HRESULT STDMETHODCALLTYPE Progress(LONG percent) override {
        return Raise(&TDPMControl::OnDPMEventProgress, static_cast<int32_t>(percent));
    }
    HRESULT STDMETHODCALLTYPE Button(LONG button) override {
        return Raise(&TDPMControl::OnDPMEventButton, static_cast<int32_t>(button));
    }
    HRESULT STDMETHODCALLTYPE Error(LONG code) override {
        return Raise(&TDPMControl::OnDPMEventError, static_cast<uint32_t>(code));
    }

private:
    template <class F, class... A>
    HRESULT Raise(F TDPMControl::*handler, A... args) {
        // A detached owner or an unset callback is ignored. Exceptions from the callback are
        // swallowed so none crosses the COM call, and the control always gets S_OK.
        if (!owner_ || !(owner_->*handler)) return S_OK;
        try {
            (owner_->*handler)(args...);
        } catch (...) {
        }
        return S_OK;
    }
    TDPMControl* owner_;
};

TDPMControl::TDPMControl() {
    // S_FALSE, meaning already initialised on this thread, counts as success and still needs its
    // CoUninitialize. A failure such as a different apartment mode leaves comInitialized_ false,
    // so CoUninitialize is not called.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comInitialized_ = SUCCEEDED(init);
    try {
        CLSID clsid;
        Check(CLSIDFromProgID(kDPMControlProgId, &clsid));
        Check(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDPMControl,
                               reinterpret_cast<void**>(&control_)));
        // On any failure below, ReleaseAll releases what was created so far and the error is
        // rethrown.
        sink_ = new TEventSink(this);
        Check(control_->Advise(sink_));
    } catch (...) {
        ReleaseAll();
        throw;
    }
}

TDPMControl::~TDPMControl() { ReleaseAll(); }

void TDPMControl::ReleaseAll() {
    // The sink is detached first, so an event arriving during teardown finds no owner and is
    // dropped; CoUninitialize comes last, after every interface is released.
    if (sink_) sink_->Detach();
    if (control_) control_->Unadvise();
    ReleaseAndClear(folder_);
    ReleaseAndClear(control_);
    ReleaseAndClear(sink_);
    if (comInitialized_) CoUninitialize();
    comInitialized_ = false;
}

void TDPMControl::Open(int32_t mode) { Check(control_->Open(mode)); }

void TDPMControl::Close() { Check(control_->Close()); }

void TDPMControl::SetOutputFormat(const WAVEFORMATEX& format) { Check(control_->SetOutputFormat(&format)); }

void TDPMControl::ConvertFile(const std::string& source, const std::string& target, int32_t first, int32_t second) {
    TBstr s(source), t(target);
    Check(control_->ConvertFile(s, t, first, second));
}

std::string TDPMControl::DevicePath() {
    IDPMDevice* device = nullptr;
    Check(control_->get_Device(&device));
    BSTR path = nullptr;
    // The device is released before the result is checked, so a failed call does not keep it;
    // Narrow frees the path.
    const HRESULT hr = device->get_Path(&path);
    device->Release();
    Check(hr);
    return Narrow(path);
}

void TDPMControl::SetLamp(int32_t first, int32_t second) {
    IDPMDevice* device = nullptr;
    Check(control_->get_Device(&device));
    const HRESULT hr = device->SetLamp(first, second);
    device->Release();
    Check(hr);
}

void TDPMControl::SelectPath(const std::string& path) {
    // The file list is fetched once and kept in folder_ until ReleaseAll; before the first
    // SelectPath, FileCount and FileName raise E_POINTER.
    if (!folder_) Check(control_->get_FileList(&folder_));
    TBstr p(path);
    Check(folder_->SelectPath(p));
}

int32_t TDPMControl::FileCount() {
    LONG n = 0;
    Check(folder_ ? folder_->get_Count(&n) : E_POINTER);
    return n;
}

std::string TDPMControl::FileName(int32_t number) {
    BSTR name = nullptr;
    Check(folder_ ? folder_->get_FileName(number, &name) : E_POINTER);
    return Narrow(name);
}

TDPMFileInfo TDPMControl::FileInfo(const std::string& path) {
    IDPMFileInfo* info = nullptr;
    TBstr p(path);
    Check(control_->get_FileInfo(p, &info));
    TDPMFileInfo out;
    BSTR name = nullptr, date = nullptr, time = nullptr;
    LONG ms = 0;
    // Each getter runs only while the previous one succeeded, and strings already received are
    // freed through Narrow before the first failure is thrown.
    HRESULT hr = info->get_FileName(&name);
    if (SUCCEEDED(hr)) hr = info->get_DateText(&date);
    if (SUCCEEDED(hr)) hr = info->get_TimeText(&time);
    if (SUCCEEDED(hr)) hr = info->get_Duration(&ms);
    info->Release();
    out.fileName = Narrow(name);
    out.date = Narrow(date);
    out.time = Narrow(time);
    out.durationMs = ms;
    Check(hr);
    return out;
}

}  // namespace vl::dev
