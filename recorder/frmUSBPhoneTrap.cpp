/*
 * Connects a USB handset's COM event library to the recorder's host window. The constructor
 * creates a hidden message-only window that carries the object's pointer. InitUSBPhone creates the
 * driver from its ProgID, takes the first device and advises a Sink, whose Invoke forwards each
 * event to the On* methods. Recognised keys go to the host and arm hookFlag_. An armed hang-up
 * posts kHandBackMessage, and WndProc then runs HandBackToSkype, which releases every COM object,
 * starts Skype, clears opened_ and stops and hides the recorder.
 */
#include "recorder/frmUSBPhoneTrap.h"

#include "recorder/modSkype.h"

#include <string>

namespace vlpc {

// The event sink handed to the command object's connection point.
class frmUSBPhoneTrap::Sink final : public IDispatch {
public:
    explicit Sink(frmUSBPhoneTrap* owner) : owner_(owner) {}
    // Release() calls this before dropping its reference, so an event still delivered afterwards
    // reaches Invoke's null-owner check instead of a destroyed trap.
    void Detach() { owner_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID_USBPhoneCommandsEvents) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (n) *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        if (!owner_ || !p) return S_OK;
        // Arguments arrive last first.
        auto arg = [&](UINT i) -> long {
            // i counts from the first declared parameter, but rgvarg is stored in reverse; with
            // cArgs 2, arg(0) reads rgvarg[1]. A missing argument or one not convertible to VT_I4
            // yields 0.
            if (i >= p->cArgs) return 0;
            VARIANT v;
            VariantInit(&v);
            long value = 0;
            if (SUCCEEDED(VariantChangeType(&v, &p->rgvarg[p->cArgs - 1 - i], 0, VT_I4))) value = v.lVal;
            VariantClear(&v);
            return value;
        };
        switch (id) {
            case phone::OnPhoneHook: owner_->OnPhoneHook(arg(0)); break;
            case phone::OnPhoneDTMF: owner_->OnPhoneDTMF(arg(0), arg(1)); break;
            case phone::OnPhoneFunc: owner_->OnPhoneFunc(arg(0), arg(1)); break;
            case phone::OnError: owner_->OnError(arg(0)); break;
            // Only unknown DISPIDs fail; handled ones report S_OK whatever the handler does.
            default: return DISP_E_MEMBERNOTFOUND;
        }
        return S_OK;
    }

private:
    frmUSBPhoneTrap* owner_;
    // Starts at 1 for the reference held through sink_, which Release() drops; Advise takes its
    // own.
    ULONG refs_ = 1;
};

namespace {
constexpr const char* kTrapClass = "VLUSBPhoneTrap";
}

frmUSBPhoneTrap::frmUSBPhoneTrap(IHandsetHost& host) : host_(host) {
    HINSTANCE inst = GetModuleHandleA(nullptr);
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.lpszClassName = kTrapClass;
    RegisterClassA(&wc);  // fails harmlessly when already registered
    wnd_ = CreateWindowExA(0, kTrapClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, inst, nullptr);
    // The static WndProc finds the object through GWLP_USERDATA; until this runs it reads null and
    // passes messages to DefWindowProc.
    if (wnd_) SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

frmUSBPhoneTrap::~frmUSBPhoneTrap() {
    if (wnd_) {
        // Cleared before destruction so no message handled during DestroyWindow can reach this
        // object.
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, 0);
        DestroyWindow(wnd_);
    }
    Release();
}

LRESULT CALLBACK frmUSBPhoneTrap::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<frmUSBPhoneTrap*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (msg == kHandBackMessage && self) {
        // Clearing the flag before the call means a duplicate message does nothing.
        if (self->handBackPending_) {
            self->handBackPending_ = false;
            self->HandBackToSkype();
        }
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

void frmUSBPhoneTrap::InitUSBPhone() {
    if (opened_) return;
    // Each open starts disarmed, so the first hang-up after opening only arms.
    hookFlag_ = false;
    CLSID clsid;
    // Each char is widened to one wchar_t, which holds only for ASCII ProgIDs.
    std::wstring progId(kUSBPhoneProgId, kUSBPhoneProgId + strlen(kUSBPhoneProgId));
    if (SUCCEEDED(CLSIDFromProgID(progId.c_str(), &clsid)))
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUSBPhoneDriver, reinterpret_cast<void**>(&root_));
    if (root_) SelectFirstHandset();
    // Set even when creation failed, so later calls do not retry until a hand-back clears it.
    opened_ = true;
}

void frmUSBPhoneTrap::SelectFirstHandset() {
    IUSBPhoneDevices* devices = nullptr;
    if (FAILED(root_->get_Devices(&devices)) || !devices) return;
    long count = 0;
    devices->get_Count(&count);
    if (count > 0) {
        VARIANT first;
        VariantInit(&first);
        first.vt = VT_I4;
        // Index 1 fetches the first device only for its name; commands_ is then fetched by that
        // name, and VariantClear frees the BSTR.
        first.lVal = 1;
        IUSBPhoneCommands* item = nullptr;
        BSTR name = nullptr;
        if (SUCCEEDED(devices->get_Item(first, &item)) && item) {
            item->get_Name(&name);
            item->Release();
        }
        if (name) {
            VARIANT byName;
            VariantInit(&byName);
            byName.vt = VT_BSTR;
            byName.bstrVal = name;
            devices->get_Item(byName, &commands_);
            VariantClear(&byName);
        }
    }
    devices->Release();
    if (!commands_) return;
    IConnectionPointContainer* container = nullptr;
    if (SUCCEEDED(commands_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
        if (SUCCEEDED(container->FindConnectionPoint(DIID_USBPhoneCommandsEvents, &point_))) {
            sink_ = new Sink(this);
            // A cookie of 0 tells Release() that there is nothing to Unadvise.
            if (FAILED(point_->Advise(sink_, &cookie_))) cookie_ = 0;
        }
        container->Release();
    }
}

// Unadvise comes before the sink and objects are dropped. Every pointer is nulled, so the
// destructor's call after a hand-back does nothing.
void frmUSBPhoneTrap::Release() {
    if (point_) {
        if (cookie_) point_->Unadvise(cookie_);
        point_->Release();
    }
    point_ = nullptr;
    cookie_ = 0;
    if (sink_) {
        sink_->Detach();
        sink_->Release();
        sink_ = nullptr;
    }
    if (commands_) commands_->Release();
    commands_ = nullptr;
    if (root_) root_->Release();
    root_ = nullptr;
}

void frmUSBPhoneTrap::HandBackToSkype() {
    Release();
    StartSkype();
    // Cleared only after release, so the next InitUSBPhone opens the library afresh.
    opened_ = false;
    host_.PressStop();
    host_.HideRecorder();
}

void frmUSBPhoneTrap::OnPhoneHook(long code) {
    // HookOff and other codes are ignored. With key 1 pressed (flag set), a hang-up posts; without
    // keys, two hang-ups are needed.
    if (code != phone::HookOn) return;
    if (hookFlag_) {
        hookFlag_ = false;
        // Runs once this event has returned to the library.
        if (!handBackPending_ && wnd_ && PostMessageA(wnd_, kHandBackMessage, 0, 0)) handBackPending_ = true;
    } else {
        hookFlag_ = true;
    }
}

void frmUSBPhoneTrap::OnPhoneDTMF(long code, long) {
    char key = 0;
    // For example, Dtmf0 + 3 gives '3'. Unrecognised codes return below without arming.
    if (code >= phone::Dtmf0 && code <= phone::Dtmf9)
        key = char('0' + (code - phone::Dtmf0));
    else if (code == phone::DtmfStar)
        key = '*';
    else if (code == phone::DtmfHash)
        key = '#';
    if (!key) return;
    host_.KeyPress(key);
    hookFlag_ = true;
}

// Function keys and errors are received but have no effect.
void frmUSBPhoneTrap::OnPhoneFunc(long, long) {}

void frmUSBPhoneTrap::OnError(long) {}

void TakeHandsetFromSkype(frmUSBPhoneTrap& trap, DWORD settleMs) {
    if (FindProcessByPath("skype.exe", true)) {
        StopSkype();
        // Waits after the stop so Skype can let go of the handset; InitUSBPhone runs whether or
        // not Skype was found.
        Sleep(settleMs);
    }
    trap.InitUSBPhone();
}

}  // namespace vlpc
