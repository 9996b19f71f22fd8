#include "olehelper/COleHelper.h"

#include "olehelper/ComEnumerator.h"
#include "olehelper/OleDataFormats.h"
#include "olehelper/OleDataReader.h"

#include <new>

namespace olehelper {
namespace {

constexpr char kProgId[] = "OleHelper.OleHelper.1";

VARIANT LongArg(LONG value) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = value;
  return v;
}

VARIANT EffectArg(DWORD* effect) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4 | VT_BYREF;
  V_I4REF(&v) = reinterpret_cast<LONG*>(effect);
  return v;
}

}  // namespace

HRESULT COleHelper::CreateInstance(REFIID riid, void** ppv) {
  COleHelper* helper = new (std::nothrow) COleHelper();
  if (!helper) return E_OUTOFMEMORY;
  HRESULT hr = helper->QueryInterface(riid, ppv);
  helper->Release();
  return hr;
}

COleHelper::COleHelper()
    : DualDispatch<IOleHelper>(IID_IOleHelper),
      events_(*this, DIID__IOleHelperEvents),
      dropTarget_(*this) {
  ModuleAddRef();
  Trace("COleHelper created");
}

COleHelper::~COleHelper() {
  if (window_) RevokeDragDrop(window_);
  ForgetData();
  Trace("COleHelper destroyed");
  ModuleRelease();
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

ULONG COleHelper::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

ULONG COleHelper::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return ULONG(left);
}

HRESULT COleHelper::Finish(HRESULT hr, const std::string& error) {
  if (SUCCEEDED(hr)) return hr;
  if (hr == E_POINTER) return hr;
  return FailWithText(CLSID_OleHelper, kProgId, error);
}

HRESULT COleHelper::GetData(LONG Format, VARIANT* Data) {
  OleDataReader reader(data_, kDropSourceTexts);
  return Finish(reader.GetData(Format, Data), reader.Error());
}

HRESULT COleHelper::GetFileCount(LONG* Count) {
  OleDataReader reader(data_, kDropSourceTexts);
  return Finish(reader.GetFileCount(Count), reader.Error());
}

HRESULT COleHelper::GetFileName(LONG Index, BSTR* Name) {
  OleDataReader reader(data_, kDropSourceTexts);
  return Finish(reader.GetFileName(Index, Name), reader.Error());
}

HRESULT COleHelper::GetFormat(LONG Format, VARIANT_BOOL* Present) {
  OleDataReader reader(data_, kDropSourceTexts);
  return Finish(reader.GetFormat(Format, Present), reader.Error());
}

HRESULT COleHelper::GetVirtualFileCount(LONG* Count) {
  OleDataReader reader(data_, kDropSourceTexts);
  return Finish(reader.GetVirtualFileCount(Count), reader.Error());
}

HRESULT COleHelper::GetVirtualFileName(LONG Index, BSTR* Name) {
  OleDataReader reader(data_, kDropSourceTexts);
  return Finish(reader.GetVirtualFileName(Index, Name), reader.Error());
}

HRESULT COleHelper::SaveVirtualFile(LONG Index, BSTR Path, BSTR FileName, VARIANT_BOOL* Done) {
  OleDataReader reader(data_, kDropSourceTexts);
  return Finish(reader.SaveVirtualFile(Index, Path, FileName, Done), reader.Error());
}

HRESULT COleHelper::RegisterDragDrop(LONG hWnd, VARIANT_BOOL* Done) {
  if (!Done) return E_POINTER;
  *Done = 0;
  if (window_) return S_OK;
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

HRESULT COleHelper::InterfaceSupportsErrorInfo(REFIID riid) {
  return IsEqualIID(riid, IID_IOleHelper) ? S_OK : S_FALSE;
}

HRESULT COleHelper::EnumConnectionPoints(IEnumConnectionPoints** points) {
  if (!points) return E_POINTER;
  *points = nullptr;
  return ConnectionPointEnumerator::Create({&events_}, points);
}

HRESULT COleHelper::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  return LoadModuleTypeInfo(CLSID_OleHelper, info);
}

HRESULT COleHelper::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = DIID__IOleHelperEvents;
  return S_OK;
}

HRESULT COleHelper::FindConnectionPoint(REFIID riid, IConnectionPoint** point) {
  if (!point) return E_POINTER;
  *point = nullptr;
  if (!IsEqualIID(riid, DIID__IOleHelperEvents)) return CONNECT_E_NOCONNECTION;
  events_.AddRef();
  *point = &events_;
  return S_OK;
}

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
  DWORD scratch = 0;
  if (!effect) effect = &scratch;
  POINT at = ToWindow(pt);
  events_.Fire(DISPID_DragOver, [&](std::vector<VARIANT>& args) {
    args = {LongArg(state), LongArg(at.y), LongArg(at.x), LongArg(DragShift(keyState)),
            LongArg(DragButtons(keyState)), EffectArg(effect)};
  });
}

void COleHelper::FireDragDrop(DWORD* effect, DWORD keyState, POINTL pt) {
  DWORD scratch = 0;
  if (!effect) effect = &scratch;
  POINT at = ToWindow(pt);
  events_.Fire(DISPID_DragDrop, [&](std::vector<VARIANT>& args) {
    args = {LongArg(at.y), LongArg(at.x), LongArg(DragShift(keyState)), LongArg(DragButtons(keyState)),
            EffectArg(effect)};
  });
}

// A handler may release the helper or end the registration from inside an
// event: the helper keeps itself alive until the notification is done.
void COleHelper::OnDragEnter(IDataObject* data, DWORD keyState, POINTL pt, DWORD* effect) {
  AddRef();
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
  ForgetData();
  Release();
}

}  // namespace olehelper
