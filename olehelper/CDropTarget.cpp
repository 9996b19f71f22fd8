/*
 * Forwards each IDropTarget call to the owning COleHelper and answers S_OK for all four drag
 * calls, leaving the effect to the owner's handlers. AddRef and Release only move the counter and
 * never delete the object, because it is a member of its owner and ends with it. Every call except
 * DragOver writes a debugger trace line.
 */
#include "olehelper/CDropTarget.h"

#include "olehelper/COleHelper.h"
#include "olehelper/ComSupport.h"

namespace olehelper {

CDropTarget::CDropTarget(COleHelper& owner) : owner_(owner) { Trace("CDropTarget created"); }

CDropTarget::~CDropTarget() { Trace("CDropTarget destroyed"); }

HRESULT CDropTarget::QueryInterface(REFIID riid, void** ppv) {
  Trace("CDropTarget::QueryInterface");
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
    *ppv = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG CDropTarget::AddRef() {
  Trace("CDropTarget::AddRef");
  return ULONG(InterlockedIncrement(&refs_));
}

ULONG CDropTarget::Release() {
  Trace("CDropTarget::Release");
  return ULONG(InterlockedDecrement(&refs_));
}

HRESULT CDropTarget::DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
  Trace("CDropTarget::DragEnter");
  owner_.OnDragEnter(data, keyState, pt, effect);
  return S_OK;
}

HRESULT CDropTarget::DragOver(DWORD keyState, POINTL pt, DWORD* effect) {
  // No trace here, because DragOver repeats for as long as the pointer moves over the window.
  owner_.OnDragOver(keyState, pt, effect);
  return S_OK;
}

HRESULT CDropTarget::DragLeave() {
  Trace("CDropTarget::DragLeave");
  owner_.OnDragLeave();
  return S_OK;
}

HRESULT CDropTarget::Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
  Trace("CDropTarget::Drop");
  owner_.OnDrop(data, keyState, pt, effect);
  return S_OK;
}

}  // namespace olehelper
