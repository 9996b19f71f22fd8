// What the clsEvents objects of both components share: the connection to the
// thread's set (record, form, notifier), the record properties, the presence
// of the programs and the event connection point. Each component adds its
// own handle properties, methods and event mapping.
#pragma once

#include <ocidl.h>

#include <string>

#include "messaging/MessagingInterfaces.h"
#include "messaging/RecordProperties.h"
#include "messaging/PeerThread.h"
#include "soundkernel/libshared/com/ConnectionPoint.h"

namespace vlmsg {

template <class Iface>
class EventsObject : public RecordProperties<Iface>,
                     public IConnectionPointContainer,
                     public ISupportErrorInfo,
                     public IProvideClassInfo2,
                     public vlcom::RefCounted,
                     public PeerListener {
public:
    EventsObject(PeerThread* thread, REFCLSID clsid, REFIID dualIid, REFIID sourceIid)
        : RecordProperties<Iface>(dualIid),
          clsid_(clsid),
          dualIid_(dualIid),
          thread_(thread),
          events_(this, sourceIid) {
        thread_->Subscribe(this);
    }
    ~EventsObject() override {
        thread_->Unsubscribe(this);
        thread_->Release();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (vlcom::IsDispatchIid(riid, dualIid_)) {
            *out = static_cast<Iface*>(this);
        } else if (IsEqualIID(riid, IID_IConnectionPointContainer)) {
            *out = static_cast<IConnectionPointContainer*>(this);
        } else if (IsEqualIID(riid, IID_ISupportErrorInfo)) {
            *out = static_cast<ISupportErrorInfo*>(this);
        } else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2)) {
            *out = static_cast<IProvideClassInfo2*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return this->AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return this->ReleaseImpl(); }

    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
        return IsEqualIID(riid, dualIid_) ? S_OK : S_FALSE;
    }

    // Late-bound hosts find the event interface here before they connect.
    HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override {
        if (!info) return E_POINTER;
        return vlcom::ModuleTypeInfo(clsid_, info);
    }
    HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override {
        return vlcom::SingleSourceGuid(events_, kind, guid);
    }

    HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** out) override {
        return vlcom::EnumSingleConnectionPoint(events_, out);
    }
    HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
        return vlcom::FindSingleConnectionPoint(events_, riid, out);
    }

protected:
    clsMessage& Record() override { return thread_->Record(); }
    clsApi& Api() override { return thread_->Api(); }
    PeerThread& Thread() { return *thread_; }
    vlcom::ConnectionPoint& Events() { return events_; }

    // The notifier's OnMessage: the record holds the message just parsed.
    void OnMessage() override {
        AddRef();  // a handler may release the host's last reference
        RaiseFor(Record().Action);
        Release();
    }
    virtual void RaiseFor(MsgActions action) = 0;

    HRESULT Fail(HRESULT hr, const std::string& description) { return vlcom::Fail(hr, description, dualIid_); }
    // A handle list from the settings file sent to: an entry that is no
    // number fails the call after the entries before it were served.
    HRESULT Sent(HRESULT hr) {
        return hr == DISP_E_TYPEMISMATCH ? Fail(hr, "A window handle listed in the settings file is not a number.")
                                         : hr;
    }

private:
    const CLSID& clsid_;
    const IID& dualIid_;
    PeerThread* thread_;
    vlcom::ConnectionPoint events_;
};

}  // namespace vlmsg
