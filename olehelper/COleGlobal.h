// OleGlobal: the library's global functions (registration of clipboard formats).
#pragma once

#include "olehelper/ComSupport.h"
#include "olehelper/OleGlue32Ifaces.h"

namespace olehelper {

// QueryInterface hands out no IDispatch or error-info interface, only IOleGlobal.
class COleGlobal final : public IOleGlobal, public vlcom::RefCounted {
 public:
  static HRESULT CreateInstance(REFIID riid, void** ppv);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // Returns the format number that the platform assigns to the name.
  LONG STDMETHODCALLTYPE RegisterClipboardFormat(BSTR FormatName) override;

 private:
  // Construction and destruction are private: objects come only from CreateInstance and end
  // through Release.
  COleGlobal() = default;
  ~COleGlobal() override = default;
};

}  // namespace olehelper
