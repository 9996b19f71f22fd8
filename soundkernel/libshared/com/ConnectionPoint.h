// The connection point of one outgoing dispatch interface: any number of
// sinks, called in the order they connected. It lives inside its object (the
// container) and shares the object's reference count.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <olectl.h>

#include <utility>
#include <vector>

namespace vlcom {

// The locale every event is raised with: the user's default (0x400).
inline constexpr LCID kEventLocale = 0x400;

class ConnectionPoint : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer* owner, REFIID sourceIid) : owner_(owner), iid_(sourceIid) {}
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    REFIID SourceIid() const { return iid_; }
    // Calls `id` on every sink as a method with the locale kEventLocale and
    // no result; `args` in Invoke's order (last argument first). Each sink
    // gets a copy of the arguments of its own (arguments by reference still
    // point at the caller's values); a sink that disconnects meanwhile is
    // still called in this round.
    void Fire(DISPID id, const VARIANT* args = nullptr, UINT count = 0);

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
    IID iid_;
    std::vector<std::pair<DWORD, IDispatch*>> sinks_;
    DWORD nextCookie_ = 1;
};

// IConnectionPointContainer and IProvideClassInfo2 of an object with one
// connection point.
HRESULT FindSingleConnectionPoint(ConnectionPoint& point, REFIID riid, IConnectionPoint** out);
HRESULT EnumSingleConnectionPoint(ConnectionPoint& point, IEnumConnectionPoints** out);
HRESULT SingleSourceGuid(const ConnectionPoint& point, DWORD kind, GUID* guid);

}  // namespace vlcom
