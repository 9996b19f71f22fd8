#include "olehelper/COleGlobal.h"

#include <new>

namespace olehelper {

HRESULT COleGlobal::CreateInstance(REFIID riid, void** ppv) {
  COleGlobal* global = new (std::nothrow) COleGlobal();
  if (!global) return E_OUTOFMEMORY;
  HRESULT hr = global->QueryInterface(riid, ppv);
  global->Release();
  return hr;
}

COleGlobal::COleGlobal() { ModuleAddRef(); }

COleGlobal::~COleGlobal() { ModuleRelease(); }

HRESULT COleGlobal::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleGlobal)) {
    *ppv = static_cast<IOleGlobal*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG COleGlobal::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

ULONG COleGlobal::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return ULONG(left);
}

LONG COleGlobal::RegisterClipboardFormat(BSTR FormatName) {
  return LONG(::RegisterClipboardFormatA(BstrToAnsi(FormatName).c_str()));
}

}  // namespace olehelper
