/*
 * A COM event sink: Connect finds the source's connection point for one event interface and
 * advises this object as its IDispatch, holding the point and cookie until Disconnect. Invoke
 * passes each event's dispid and parameters to the handler. Helpers convert text between the ANSI
 * code page and BSTR and read event arguments by position, counting from the first argument.
 */
#include "recorder/ComEventSink.h"

#include <oleauto.h>

#include <string>

namespace vlpc {

ComEventSink* ComEventSink::Create(Handler handler) { return new ComEventSink(std::move(handler)); }

bool ComEventSink::Connect(IUnknown* source, REFIID events) {
    // Any earlier connection is dropped first, so a sink holds at most one.
    Disconnect();
    if (!source) return false;
    IConnectionPointContainer* container = nullptr;
    if (FAILED(source->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) ||
        !container)
        return false;
    HRESULT hr = container->FindConnectionPoint(events, &point_);
    container->Release();
    if (FAILED(hr) || !point_) {
        // Cleared so that Disconnect never unadvises a point that was not found.
        point_ = nullptr;
        return false;
    }
    events_ = events;
    if (FAILED(point_->Advise(static_cast<IDispatch*>(this), &cookie_))) {
        point_->Release();
        point_ = nullptr;
        return false;
    }
    return true;
}

void ComEventSink::Disconnect() {
    if (!point_) return;
    point_->Unadvise(cookie_);
    point_->Release();
    point_ = nullptr;
    cookie_ = 0;
}

HRESULT ComEventSink::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    // The event interface is answered only while connected.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
        (point_ && IsEqualIID(riid, events_))) {
        *out = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG ComEventSink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG ComEventSink::Release() {
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

HRESULT ComEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    if (handler_) {
        AddRef();  // a handler may disconnect and release the sink
        handler_(id, params);
        Release();
    }
    return S_OK;
}

BSTR AnsiToBstr(const std::string& s) {
    // First call only counts the wide characters; for an empty string n is 0 and an empty BSTR is
    // returned.
    int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (b && n) MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), b, n);
    return b;
}

std::string BstrToAnsiText(BSTR b) {
    if (!b) return "";
    int len = static_cast<int>(SysStringLen(b));
    int n = WideCharToMultiByte(CP_ACP, 0, b, len, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    if (n) WideCharToMultiByte(CP_ACP, 0, b, len, s.data(), n, nullptr, nullptr);
    return s;
}

namespace {
VARIANT* Arg(DISPPARAMS* params, UINT i) {
    if (!params || i >= params->cArgs) return nullptr;
    // rgvarg holds the arguments last first: with three arguments, i = 0 reads rgvarg[2].
    return &params->rgvarg[params->cArgs - 1 - i];
}
}  // namespace

std::string EventText(DISPPARAMS* params, UINT i) {
    VARIANT* v = Arg(params, i);
    if (!v) return "";
    if (v->vt == VT_BSTR) return BstrToAnsiText(v->bstrVal);
    if (v->vt == (VT_BSTR | VT_BYREF) && v->pbstrVal) return BstrToAnsiText(*v->pbstrVal);
    // Other types go through a converted copy, which is cleared afterwards; a failed conversion
    // gives "".
    VARIANT copy;
    VariantInit(&copy);
    std::string s;
    if (SUCCEEDED(VariantChangeType(&copy, v, 0, VT_BSTR))) s = BstrToAnsiText(copy.bstrVal);
    VariantClear(&copy);
    return s;
}

LONG* EventLongRef(DISPPARAMS* params, UINT i) {
    VARIANT* v = Arg(params, i);
    // Only a by-reference long yields a pointer the handler can write a result through; anything
    // else gives null.
    if (!v || v->vt != (VT_I4 | VT_BYREF)) return nullptr;
    return v->plVal;
}

}  // namespace vlpc
