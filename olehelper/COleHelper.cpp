/*
 * Implements OleHelper. RegisterDragDrop hooks the embedded drop target to one window, and its
 * calls come back as the On... methods. Enter stores a reference to the drag's data object, which
 * the shared readers read through BeginRead until leave or drop releases it. Each notification
 * fires DragOver or DragDrop with window-relative coordinates, shift and button states, and the
 * effect by reference so a handler can change it.
 */
#include "olehelper/COleHelper.h"

#include "olehelper/OleDataFormats.h"

#include <new>

namespace olehelper {
namespace {

VARIANT LongArg(LONG value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

// Passes the effect by reference, so a sink's write lands in the caller's DWORD, which is returned
// to OLE as the drop effect.
VARIANT EffectArg(DWORD* effect) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4 | VT_BYREF;
  V_I4REF(&v) = reinterpret_cast<LONG*>(effect);
  return v;
}

}  // namespace

HRESULT COleHelper::CreateInstance(REFIID riid, void** ppv) {
  return vlcom::CreateAndQuery(new (std::nothrow) COleHelper(), riid, ppv);
}

COleHelper::COleHelper()
    : DataReaderObject(IID_IOleHelper, CLSID_OleHelper, "OleHelper.OleHelper.1", kDropSourceTexts),
      events_(this, DIID__IOleHelperEvents), dropTarget_(*this) {
  Trace("COleHelper created");
}

COleHelper::~COleHelper() {
  if (window_) RevokeDragDrop(window_);
  ForgetData();
  Trace("COleHelper destroyed");
}

HRESULT COleHelper::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IOleHelper))
    *ppv = static_cast<IOleHelper*>(this);
  else if (IsEqualIID(riid, IID_ISupportErrorInfo))
    *ppv = static_cast<ISupportErrorInfo*>(this);
  else if (IsEqualIID(riid, IID_IConnectionPointContainer))
    *ppv = static_cast<IConnectionPointContainer*>(this);
  else if (IsEqualIID(riid, IID_IProvideClassInfo) || IsEqualIID(riid, IID_IProvideClassInfo2))
    *ppv = static_cast<IProvideClassInfo2*>(this);
  else {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG COleHelper::AddRef() { return AddRefImpl(); }

ULONG COleHelper::Release() { return ReleaseImpl(); }

HRESULT COleHelper::RegisterDragDrop(LONG hWnd, VARIANT_BOOL* Done) {
  if (!Done) return E_POINTER;
  *Done = 0;
  // A second registration while one is active does nothing and reports Done false.
  if (window_) return S_OK;
  // The handle arrives as a 32-bit LONG and is sign-extended to pointer width.
  HWND window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(hWnd));
  if (SUCCEEDED(::RegisterDragDrop(window, &dropTarget_))) {
    window_ = window;
    *Done = 1;
  }
  return S_OK;
}

HRESULT COleHelper::UnregisterDragDrop(VARIANT_BOOL* Done) {
  if (!Done) return E_POINTER;
  *Done = 0;
  if (!window_) return S_OK;
  RevokeDragDrop(window_);
  window_ = nullptr;
  *Done = 1;
  return S_OK;
}

HRESULT COleHelper::EnumConnectionPoints(IEnumConnectionPoints** points) {
  return vlcom::EnumSingleConnectionPoint(events_, points);
}

HRESULT COleHelper::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  return vlcom::ModuleTypeInfo(CLSID_OleHelper, info);
}

HRESULT COleHelper::GetGUID(DWORD kind, GUID* guid) { return vlcom::SingleSourceGuid(events_, kind, guid); }

HRESULT COleHelper::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  return vlcom::FindSingleConnectionPoint(events_, riid, point);
}

// Turns screen coordinates into coordinates relative to the window's top-left corner. With no
// window the rectangle stays zero and the point is unchanged. For example, (500, 300) over a
// window at (400, 250) gives (100, 50).
POINT COleHelper::ToWindow(POINTL pt) const {
  RECT rect = {};
  if (window_) GetWindowRect(window_, &rect);
  return POINT{pt.x - rect.left, pt.y - rect.top};
}

void COleHelper::ForgetData() {
  if (data_) {
    data_->Release();
    data_ = nullptr;
  }
}

void COleHelper::FireDragOver(DWORD* effect, DWORD keyState, POINTL pt, LONG state) {
  // A null effect pointer is replaced by a local, so the by-reference argument always points
  // somewhere.
  DWORD scratch = 0;
  if (!effect) effect = &scratch;
  POINT at = ToWindow(pt);
  // In DISPPARAMS order, last argument first, the event receives effect, buttons, shift, x, y and
  // state.
  VARIANT args[] = {LongArg(state), LongArg(at.y), LongArg(at.x), LongArg(DragShift(keyState)),
                    LongArg(DragButtons(keyState)), EffectArg(effect)};
  events_.Fire(DISPID_DragOver, args, 6);
}

void COleHelper::FireDragDrop(DWORD* effect, DWORD keyState, POINTL pt) {
  DWORD scratch = 0;
  if (!effect) effect = &scratch;
  POINT at = ToWindow(pt);
  VARIANT args[] = {LongArg(at.y), LongArg(at.x), LongArg(DragShift(keyState)), LongArg(DragButtons(keyState)),
                    EffectArg(effect)};
  events_.Fire(DISPID_DragDrop, args, 5);
}

// A handler may release the helper or end the registration from inside an
// event: the helper keeps itself alive until the notification is done.
void COleHelper::OnDragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
  AddRef();
  // The new data is referenced before ForgetData releases the old data, so entering again with the
  // same object does not free it.
  if (data) data->AddRef();
  ForgetData();
  data_ = data;
  FireDragOver(effect, keyState, pt, DragStateEnter);
  Release();
}

void COleHelper::OnDragOver(DWORD keyState, POINTL pt, DWORD* effect) {
  AddRef();
  FireDragOver(effect, keyState, pt, DragStateOver);
  Release();
}

void COleHelper::OnDragLeave() {
  AddRef();
  DWORD scratch = 0;
  // Leave reports a zero point and no keys, then releases the data.
  FireDragOver(&scratch, 0, POINTL{0, 0}, DragStateLeave);
  ForgetData();
  Release();
}

void COleHelper::OnDrop(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
  AddRef();
  if (!data_ && data) {  // a drop without an entry still carries its data
    data->AddRef();
    data_ = data;
  }
  FireDragDrop(effect, keyState, pt);
  // The data is released after the handlers have run, so readers see it only inside DragDrop.
  ForgetData();
  Release();
}

}  // namespace olehelper
