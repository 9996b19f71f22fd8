// ClipBoardHelper: the readers of OleHelper applied to the clipboard.
#pragma once

#include "olehelper/DataReaderObject.h"
#include "olehelper/OleGlue32Ifaces.h"

namespace olehelper {

class CClipBoardHelper final : public DataReaderObject<IClipBoardHelper>, public vlcom::RefCounted {
 public:
  static HRESULT CreateInstance(REFIID riid, void** ppv);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

 private:
  CClipBoardHelper();
  ~CClipBoardHelper() override = default;
  // The clipboard's data object, taken for one call and released at its end.
  IDataObject* BeginRead() override;
  void EndRead(IDataObject* data) override;
};

}  // namespace olehelper
