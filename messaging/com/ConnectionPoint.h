// The one outgoing (event) interface of an object: sinks connect with Advise
// and get each event through IDispatch::Invoke. It lives inside its object
// and shares the object's reference count.
#pragma once

#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <utility>
#include <vector>

namespace vlcom {

class ConnectionPoint : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer* owner, REFIID sourceIid) : owner_(owner), iid_(sourceIid) {}
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    REFIID SourceIid() const { return iid_; }
    // Calls `id` on every sink; `args` in Invoke's order (last argument first).
    void Fire(DISPID id, VARIANT* args = nullptr, UINT count = 0);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return owner_->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return owner_->Release(); }
    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override;

private:
    IConnectionPointContainer* owner_;
    const IID& iid_;
    std::vector<std::pair<DWORD, IDispatch*>> sinks_;
    DWORD nextCookie_ = 1;
};

// IConnectionPointContainer::FindConnectionPoint for an object with one point.
HRESULT FindSingleConnectionPoint(ConnectionPoint& point, REFIID riid, IConnectionPoint** out);

}  // namespace vlcom
