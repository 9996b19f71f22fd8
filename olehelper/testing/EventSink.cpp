/*
 * Implements a dispatch-only event sink. Connect advises it on the helper's event connection point
 * and Disconnect unadvises it. Invoke checks and records each call in events, then lets onEvent
 * change Effect. The object starts with one reference and deletes itself when the count reaches
 * zero.
 */
#include "olehelper/testing/EventSink.h"

#include "olehelper/OleGlue32Ifaces.h"

#include <ocidl.h>

namespace olehelper::testing {

EventSink* EventSink::Create() { return new EventSink(); }

HRESULT EventSink::QueryInterface(REFIID riid, void** ppv) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
      IsEqualIID(riid, DIID__IOleHelperEvents)) {
    *ppv = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG EventSink::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

ULONG EventSink::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return ULONG(left);
}

HRESULT EventSink::Connect(IUnknown* helper) {
  IConnectionPointContainer* container = nullptr;
  HRESULT hr = helper->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
  if (FAILED(hr)) return hr;
  hr = container->FindConnectionPoint(DIID__IOleHelperEvents, &point_);
  container->Release();
  if (FAILED(hr)) return hr;
  // point_ is kept so that Disconnect can unadvise with the cookie returned here.
  return point_->Advise(static_cast<IDispatch*>(this), &cookie_);
}

void EventSink::Disconnect() {
  if (!point_) return;
  point_->Unadvise(cookie_);
  point_->Release();
  point_ = nullptr;
}

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO*, UINT*) {
  // Arguments arrive last first; Effect is the first argument, by reference.
  UINT n = params->cArgs;
  if ((id == DISPID_DragOver && n != 6) || (id == DISPID_DragDrop && n != 5)) return DISP_E_BADPARAMCOUNT;
  VARIANT* a = params->rgvarg;
  // rgvarg is reversed: a[n-1] is Effect, then Button and Shift, down to a[0], which is State in
  // DragOver's six arguments and Y in DragDrop's five.
  if (V_VT(&a[n - 1]) != (VT_I4 | VT_BYREF)) return DISP_E_TYPEMISMATCH;
  for (UINT i = 0; i + 1 < n; ++i)
    if (V_VT(&a[i]) != VT_I4) return DISP_E_TYPEMISMATCH;
  DragEvent e;
  e.dispid = id;
  e.flags = flags;
  e.lcid = lcid;
  e.resultAsked = result != nullptr;
  LONG& effect = *V_I4REF(&a[n - 1]);
  e.effectIn = effect;
  e.button = V_I4(&a[n - 2]);
  e.shift = V_I4(&a[n - 3]);
  e.x = V_I4(&a[n - 4]);
  e.y = V_I4(&a[n - 5]);
  if (id == DISPID_DragOver) e.state = V_I4(&a[0]);
  events.push_back(e);
  // Writes to effect reach the caller's variable, because it is held by reference.
  if (onEvent) onEvent(e, effect);
  return S_OK;
}

}  // namespace olehelper::testing
