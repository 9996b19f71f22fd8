/*
 * Gives the shared reader methods the clipboard as their source. Each reader call takes the
 * clipboard's current data object through BeginRead and releases it in EndRead, so no clipboard
 * data is held between calls. Failures report the clipboard texts under the ClipBoardHelper
 * ProgID.
 */
#include "olehelper/CClipBoardHelper.h"

#include <new>

namespace olehelper {

HRESULT CClipBoardHelper::CreateInstance(REFIID riid, void** ppv) {
  return vlcom::CreateAndQuery(new (std::nothrow) CClipBoardHelper(), riid, ppv);
}

CClipBoardHelper::CClipBoardHelper()
    : DataReaderObject(IID_IClipBoardHelper, CLSID_ClipBoardHelper, "ClipBoardHelper.ClipBoardHelper.1",
                       kClipboardTexts) {}

HRESULT CClipBoardHelper::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IClipBoardHelper))
    *ppv = static_cast<IClipBoardHelper*>(this);
  else if (IsEqualIID(riid, IID_ISupportErrorInfo))
    *ppv = static_cast<ISupportErrorInfo*>(this);
  else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CClipBoardHelper::AddRef() { return AddRefImpl(); }

ULONG CClipBoardHelper::Release() { return ReleaseImpl(); }

IDataObject* CClipBoardHelper::BeginRead() {
  IDataObject* data = nullptr;
  // A failed OleGetClipboard yields null, which the readers take as no data.
  if (FAILED(OleGetClipboard(&data))) data = nullptr;
  return data;
}

void CClipBoardHelper::EndRead(IDataObject* data) {
  if (data) data->Release();
}

}  // namespace olehelper
