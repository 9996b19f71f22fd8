// ClipBoardHelper: the readers of OleHelper applied to the clipboard.
#pragma once

#include "olehelper/ComSupport.h"
#include "olehelper/OleGlue32Ifaces.h"

#include <string>

namespace olehelper {

class CClipBoardHelper final : public vlcom::DispatchImpl<IClipBoardHelper>,
                               public ISupportErrorInfo,
                               public vlcom::RefCounted {
 public:
  static HRESULT CreateInstance(REFIID riid, void** ppv);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetData(LONG Format, VARIANT* Data) override;
  HRESULT STDMETHODCALLTYPE GetFileCount(LONG* Count) override;
  HRESULT STDMETHODCALLTYPE GetFileName(LONG Index, BSTR* Name) override;
  HRESULT STDMETHODCALLTYPE GetFormat(LONG Format, VARIANT_BOOL* Present) override;
  HRESULT STDMETHODCALLTYPE GetVirtualFileCount(LONG* Count) override;
  HRESULT STDMETHODCALLTYPE GetVirtualFileName(LONG Index, BSTR* Name) override;
  HRESULT STDMETHODCALLTYPE SaveVirtualFile(LONG Index, BSTR Path, BSTR FileName, VARIANT_BOOL* Done) override;

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;

 private:
  CClipBoardHelper();
  ~CClipBoardHelper() override = default;
  HRESULT Finish(HRESULT hr, const std::string& error);
};

}  // namespace olehelper
