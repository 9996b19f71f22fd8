/*
 * Keeps the sinks of one event interface as cookie and IDispatch pairs. Each pair holds the
 * reference taken by Advise's successful QueryInterface, released by Unadvise or the destructor.
 * Cookies count up from 1, and Advise reports 0 when it fails. Fire takes a snapshot of the sinks
 * with an extra reference each, so an Unadvise during a call cannot free a sink still to be
 * called.
 */
#include "olehelper/EventConnectionPoint.h"

#include "olehelper/ComEnumerator.h"

namespace olehelper {

EventConnectionPoint::EventConnectionPoint(IConnectionPointContainer& container, REFIID eventIid)
    : container_(container), eventIid_(eventIid) {}

EventConnectionPoint::~EventConnectionPoint() {
  // Drops the reference that each remaining connection holds.
  for (Connection& c : connections_) c.sink->Release();
}

HRESULT EventConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IConnectionPoint)) {
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// Counting on the container keeps it alive while a client holds the connection point.
ULONG EventConnectionPoint::AddRef() { return container_.AddRef(); }
ULONG EventConnectionPoint::Release() { return container_.Release(); }

HRESULT EventConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = eventIid_;
  return S_OK;
}

HRESULT EventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  container_.AddRef();
  *container = &container_;
  return S_OK;
}

HRESULT EventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  IDispatch* dispatch = nullptr;
  // The event interface itself, or plain IDispatch for script sinks.
  if (FAILED(sink->QueryInterface(eventIid_, reinterpret_cast<void**>(&dispatch))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
    return CONNECT_E_CANNOTCONNECT;
  connections_.push_back({nextCookie_, dispatch});
  *cookie = nextCookie_++;
  return S_OK;
}

HRESULT EventConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->cookie == cookie) {
      IDispatch* sink = it->sink;
      // The entry is erased before the sink is released, so a Release that re-enters this point
      // finds the list already updated.
      connections_.erase(it);
      sink->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT EventConnectionPoint::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  *connections = nullptr;
  std::vector<CONNECTDATA> items;
  for (const Connection& c : connections_) items.push_back({c.sink, c.cookie});
  return ConnectionEnumerator::Create(items, connections);
}

void EventConnectionPoint::Fire(DISPID dispid, const std::function<void(std::vector<VARIANT>&)>& fill) {
  std::vector<IDispatch*> sinks;
  for (Connection& c : connections_) {
    c.sink->AddRef();
    sinks.push_back(c.sink);
  }
  for (IDispatch* sink : sinks) {
    std::vector<VARIANT> args;
    fill(args);
    DISPPARAMS params = {args.data(), nullptr, UINT(args.size()), 0};
    // The result of Invoke is ignored, so a failing sink does not stop the others.
    sink->Invoke(dispid, IID_NULL, 0x400, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    sink->Release();
  }
}

}  // namespace olehelper
