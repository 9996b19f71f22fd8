// A sink of _IOleHelperEvents that records every event and can answer it.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <ocidl.h>

#include <functional>
#include <vector>

namespace olehelper::testing {

struct DragEvent {
  DISPID dispid = 0;
  LONG effectIn = 0;  // what the Effect variable held when the event arrived
  LONG button = 0, shift = 0, x = 0, y = 0;
  LONG state = -1;    // DragOver only
  // How the event was called: a method call with this locale, with or
  // without a place for a result.
  WORD flags = 0;
  LCID lcid = 0;
  bool resultAsked = false;
};

class EventSink final : public IDispatch {
 public:
  static EventSink* Create();  // one reference

  // Runs inside each event, with the Effect variable to answer through.
  std::function<void(const DragEvent&, LONG& effect)> onEvent;
  std::vector<DragEvent> events;

  // Connects to / disconnects from the helper's event connection point.
  HRESULT Connect(IUnknown* helper);
  void Disconnect();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override { *n = 0; return S_OK; }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO*, UINT*) override;

 private:
  EventSink() = default;
  LONG refs_ = 1;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
};

}  // namespace olehelper::testing
