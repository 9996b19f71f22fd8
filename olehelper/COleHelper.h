// OleHelper: makes a window an OLE drop target, raises DragOver and DragDrop
// to its sinks and reads the data of the drag in progress.
#pragma once

#include "olehelper/CDropTarget.h"
#include "olehelper/DataReaderObject.h"
#include "soundkernel/libshared/com/ConnectionPoint.h"
#include "olehelper/OleGlue32Ifaces.h"

#include <ocidl.h>

namespace olehelper {

class COleHelper final : public DataReaderObject<IOleHelper>,
                         public IConnectionPointContainer,
                         public IProvideClassInfo2,
                         public vlcom::RefCounted {
 public:
  static HRESULT CreateInstance(REFIID riid, void** ppv);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE RegisterDragDrop(LONG hWnd, VARIANT_BOOL* Done) override;
  HRESULT STDMETHODCALLTYPE UnregisterDragDrop(VARIANT_BOOL* Done) override;

  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;

  // Script hosts find the event interface through the class information.
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;

  // The drop target registered for the window (tests feed it directly).
  IDropTarget* DropTarget() { return &dropTarget_; }

  // Called by the embedded drop target.
  void OnDragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect);
  void OnDragOver(DWORD keyState, POINTL pt, DWORD* effect);
  void OnDragLeave();
  void OnDrop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect);

 private:
  COleHelper();
  ~COleHelper() override;

  // The readers read the data of the drag in progress.
  IDataObject* BeginRead() override { return data_; }
  void FireDragOver(DWORD* effect, DWORD keyState, POINTL pt, LONG state);
  void FireDragDrop(DWORD* effect, DWORD keyState, POINTL pt);
  POINT ToWindow(POINTL pt) const;
  void ForgetData();

  HWND window_ = nullptr;
  IDataObject* data_ = nullptr;
  vlcom::ConnectionPoint events_;
  CDropTarget dropTarget_;
};

}  // namespace olehelper
