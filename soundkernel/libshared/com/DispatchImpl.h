// IDispatch of a dual interface answered from the module's type library, so
// names, DISPIDs and argument conversion come from the .idl alone.
#pragma once

#include "soundkernel/libshared/com/ComModule.h"

namespace vlcom {

// Iface is a dual interface; DispInvoke calls the derived class's Iface methods through the vtable
// that the type info of iid_ describes.
template <class Iface>
class DispatchImpl : public Iface {
public:
    explicit DispatchImpl(REFIID iid) : iid_(iid) {}
    virtual ~DispatchImpl() {
        // Releases the type info cached by Info, if it was ever loaded.
        if (info_) info_->Release();
    }
    DispatchImpl(const DispatchImpl&) = delete;
    DispatchImpl& operator=(const DispatchImpl&) = delete;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info) return E_POINTER;
        *info = nullptr;
        if (index != 0) return DISP_E_BADINDEX;
        // Each call asks ModuleTypeInfo afresh, passing true, and leaves the info_ cache
        // untouched.
        return ModuleTypeInfo(iid_, info, true);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        // GetIDsOfNames and Invoke load info_ once and share it. If loading fails, its error is
        // returned and the load is retried on the next call.
        HRESULT hr = Info();
        if (FAILED(hr)) return hr;
        return DispGetIDsOfNames(info_, names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO* excep, UINT* argErr) override {
        HRESULT hr = Info();
        if (FAILED(hr)) return hr;
        // riid and the LCID are ignored; the cast gives DispInvoke the Iface pointer that matches
        // the type info.
        return DispInvoke(static_cast<Iface*>(this), info_, id, flags, params, result, excep, argErr);
    }

private:
    HRESULT Info() {
        if (info_) return S_OK;
        return ModuleTypeInfo(iid_, &info_);
    }
    IID iid_;
    ITypeInfo* info_ = nullptr;
};

}  // namespace vlcom
