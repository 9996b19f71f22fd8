/*
 * Wraps an automation object in the recorder's IVLSrv interface. Each setter or call looks up the
 * member's DISPID by name through IDispatch and invokes it with one argument, either as a property
 * put or as a method. CreateVLSrv makes the object from its ProgID, and WrapVLSrv adopts one the
 * caller holds. Both hand that IDispatch reference to DispatchVLSrv, which releases it when
 * destroyed. OnLoadFile connects an event sink to the same object, replacing any earlier sink, and
 * forwards only the LoadFile event to the handler.
 */
#include "recorder/VLSrvLink.h"

#include "recorder/ComEventSink.h"

#include <windows.h>
#include <oaidl.h>
#include <objbase.h>
#include <oleauto.h>

#include <vector>

namespace vlpc {

std::unique_ptr<IVLSrv> VLSrv;

namespace {

// The server's event interface __clsEvents: DISPID 1 LoadFile(sFile).
const IID kServerEvents = {0xC418C1D4, 0x97C9, 0x42D7, {0x9F, 0x44, 0x27, 0x7D, 0x71, 0x2F, 0x02, 0x6B}};
// Only this event id reaches the handler in OnLoadFile; every other event from the interface is
// dropped.
constexpr DISPID kLoadFileEvent = 1;

// Late-bound calls by name through IDispatch: the recorder needs no type library.
class DispatchVLSrv : public IVLSrv {
public:
    explicit DispatchVLSrv(IDispatch* d) : disp_(d) {}
    // The sink is disconnected and released before disp_ is released, so the object it listens to
    // is still held while it detaches.
    ~DispatchVLSrv() override {
        if (sink_) {
            sink_->Disconnect();
            sink_->Release();
        }
        if (disp_) disp_->Release();
    }
    void OnLoadFile(std::function<void(const std::string&)> handler) override {
        // An earlier sink is always torn down first, so at most one handler is connected at a
        // time; an empty handler leaves none.
        if (sink_) {
            sink_->Disconnect();
            sink_->Release();
            sink_ = nullptr;
        }
        if (!handler) return;
        // The handler is captured by value, so the caller's copy need not outlive the sink; the
        // event's first argument is passed on as text.
        sink_ = ComEventSink::Create([handler](DISPID id, DISPPARAMS* params) {
            if (id == kLoadFileEvent) handler(EventText(params, 0));
        });
        sink_->Connect(disp_, kServerEvents);
    }
    void SetGUI(const std::string& v) override { PutText(L"GUI", v); }
    void SetFileName(const std::string& v) override { PutText(L"FileName", v); }
    void SetFileSize(int32_t kb) override { PutLong(L"FileSize", kb); }
    void SetFileCreationTime(const std::string& v) override { PutText(L"FileCreationTime", v); }
    void SetFileCreationDate(const std::string& v) override { PutText(L"FileCreationDate", v); }
    void SetFileLength(int32_t s) override { PutLong(L"FileLength", s); }
    void SetFileNr(const std::string& v) override { PutText(L"FileNr", v); }
    void FileClosed(const std::string& msg) override { CallText(L"FileClosed", msg); }
    void DictationFinished(const std::string& msg) override { CallText(L"DictationFinished", msg); }
    void SendMail(const std::string& msg) override { CallText(L"SendMail", msg); }

private:
    // The name is resolved again on every call; a failed lookup gives DISPID_UNKNOWN, which Invoke
    // treats as a member the object lacks.
    DISPID Id(const wchar_t* name) {
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR n = const_cast<LPOLESTR>(name);
        if (FAILED(disp_->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id))) return DISPID_UNKNOWN;
        return id;
    }
    void Invoke(const wchar_t* name, WORD flags, VARIANT& arg) {
        DISPID id = Id(name);
        // A member the object does not know is skipped silently, so a setter on a server without
        // that member does nothing.
        if (id == DISPID_UNKNOWN) return;
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS p{};
        p.rgvarg = &arg;
        p.cArgs = 1;
        // A property put must name its single argument DISPID_PROPERTYPUT for IDispatch to accept
        // it; a method call passes the argument by position only.
        if (flags == DISPATCH_PROPERTYPUT) {
            p.rgdispidNamedArgs = &named;
            p.cNamedArgs = 1;
        }
        VARIANT result;
        VariantInit(&result);
        // The HRESULT and the return value are both discarded, so the caller learns nothing about
        // whether the server took the value.
        disp_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, &result, nullptr, nullptr);
        VariantClear(&result);
    }
    void PutText(const wchar_t* name, const std::string& v) {
        VARIANT a;
        VariantInit(&a);
        a.vt = VT_BSTR;
        a.bstrVal = AnsiToBstr(v);
        Invoke(name, DISPATCH_PROPERTYPUT, a);
        VariantClear(&a);
    }
    void PutLong(const wchar_t* name, int32_t v) {
        VARIANT a;
        VariantInit(&a);
        a.vt = VT_I4;
        a.lVal = v;
        // A VT_I4 owns nothing, so unlike the BSTR cases no VariantClear follows.
        Invoke(name, DISPATCH_PROPERTYPUT, a);
    }
    void CallText(const wchar_t* name, const std::string& v) {
        VARIANT a;
        VariantInit(&a);
        a.vt = VT_BSTR;
        a.bstrVal = AnsiToBstr(v);
        Invoke(name, DISPATCH_METHOD, a);
        VariantClear(&a);
    }
    IDispatch* disp_;
    ComEventSink* sink_ = nullptr;
};

}  // namespace

std::unique_ptr<IVLSrv> CreateVLSrv() {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(L"VLEServer.clsEvents", &clsid))) return nullptr;  // not registered
    IDispatch* d = nullptr;
    // Only an in-process server is asked for; a failed creation or a null pointer gives null, the
    // same as an unregistered ProgID.
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&d))) ||
        !d)
        return nullptr;
    return std::make_unique<DispatchVLSrv>(d);
}

std::unique_ptr<IVLSrv> WrapVLSrv(IDispatch* object) {
    if (!object) return nullptr;
    return std::make_unique<DispatchVLSrv>(object);
}

}  // namespace vlpc
