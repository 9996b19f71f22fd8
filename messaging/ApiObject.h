// The creatable clsApi of both components: it has no public members.
#pragma once

#include "messaging/MessagingInterfaces.h"
#include "soundkernel/libshared/com/DispatchImpl.h"

namespace vlmsg {

class ApiObject : public vlcom::DispatchImpl<IApiDual>, public vlcom::RefCounted {
public:
    explicit ApiObject(REFIID iid) : DispatchImpl(iid), iid_(iid) {}
    static HRESULT Create(REFIID dualIid, REFIID riid, void** out);
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

private:
    const IID& iid_;
};

}  // namespace vlmsg
