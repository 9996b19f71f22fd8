// The drop target embedded in COleHelper: IDropTarget calls forwarded to its
// owner. Its reference count only counts; it lives and dies with the owner.
#pragma once

#include <windows.h>
#include <ole2.h>

namespace olehelper {

class COleHelper;

class CDropTarget : public IDropTarget {
 public:
  explicit CDropTarget(COleHelper& owner);
  ~CDropTarget();
  CDropTarget(const CDropTarget&) = delete;
  CDropTarget& operator=(const CDropTarget&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL pt, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) override;

 private:
  COleHelper& owner_;
  LONG refs_ = 0;
};

}  // namespace olehelper
