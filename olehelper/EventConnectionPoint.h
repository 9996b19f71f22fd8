// The connection point of one outgoing dispatch interface: any number of
// sinks, called in the order they connected. Owned by its container, whose
// reference count it shares.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>
#include <olectl.h>

#include <functional>
#include <vector>

namespace olehelper {

class EventConnectionPoint : public IConnectionPoint {
 public:
  EventConnectionPoint(IConnectionPointContainer& container, REFIID eventIid);
  ~EventConnectionPoint();
  EventConnectionPoint(const EventConnectionPoint&) = delete;
  EventConnectionPoint& operator=(const EventConnectionPoint&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

  // Calls `dispid` on every sink as a method (locale 0x400, no result). The
  // arguments are built again for each sink by `fill` (in DISPPARAMS order,
  // last argument first); a sink that disconnects meanwhile is still called
  // in this round.
  void Fire(DISPID dispid, const std::function<void(std::vector<VARIANT>&)>& fill);

 private:
  struct Connection {
    DWORD cookie;
    IDispatch* sink;
  };
  IConnectionPointContainer& container_;
  IID eventIid_;
  std::vector<Connection> connections_;
  DWORD nextCookie_ = 1;
};

}  // namespace olehelper
