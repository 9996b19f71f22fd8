// A sink for the events of a COM object (its source dispinterface): each
// event arrives as its DISPID with the arguments as Invoke got them.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <ocidl.h>

#include <functional>
#include <string>

namespace vlpc {

class ComEventSink final : public IDispatch {
public:
    using Handler = std::function<void(DISPID id, DISPPARAMS* params)>;
    // One reference, owned by the caller.
    static ComEventSink* Create(Handler handler);

    // Connects to the object's connection point for the events interface.
    bool Connect(IUnknown* source, REFIID events);
    void Disconnect();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                     UINT*) override;

private:
    explicit ComEventSink(Handler h) : handler_(std::move(h)) {}
    LONG refs_ = 1;
    IID events_{};
    Handler handler_;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
};

// Arguments of an event (given in reverse order by Invoke): the text of
// argument i, and the address of a by-reference long (null when absent).
std::string EventText(DISPPARAMS* params, UINT i);
LONG* EventLongRef(DISPPARAMS* params, UINT i);

// Texts between the recorder's 8-bit strings and BSTRs.
BSTR AnsiToBstr(const std::string& s);
std::string BstrToAnsiText(BSTR b);

}  // namespace vlpc
