/*
 * Implements OleGlobal as a reference-counted object that answers only IUnknown and IOleGlobal.
 * Its one method registers a clipboard format by name.
 */
#include "olehelper/COleGlobal.h"

#include <new>

namespace olehelper {

HRESULT COleGlobal::CreateInstance(REFIID riid, void** ppv) {
  return vlcom::CreateAndQuery(new (std::nothrow) COleGlobal(), riid, ppv);
}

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

ULONG COleGlobal::AddRef() { return AddRefImpl(); }

ULONG COleGlobal::Release() { return ReleaseImpl(); }

LONG COleGlobal::RegisterClipboardFormat(BSTR FormatName) {
  // The name is converted to ANSI first; a zero result from the platform call means failure and is
  // passed on as it is.
  return LONG(::RegisterClipboardFormatA(BstrToAnsi(FormatName).c_str()));
}

}  // namespace olehelper
