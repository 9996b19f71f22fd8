// IUnknown of the objects on either side of the DPM recorder control: the
// event sink this library hands the control, and the control's own objects
// (its stand-in in the tests). Each answers one interface besides IUnknown,
// comes with one reference, counts references safely across threads and is
// deleted at its last release.
#pragma once

#include <windows.h>
#include <unknwn.h>

namespace vl::dev {

template <class I>
class TDPMUnknown : public I {
public:
    virtual ~TDPMUnknown() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, iid_)) {
            *out = static_cast<I*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }

protected:
    explicit TDPMUnknown(REFIID iid) : iid_(iid) {}

private:
    const IID& iid_;
    LONG refs_ = 1;
};

}  // namespace vl::dev
