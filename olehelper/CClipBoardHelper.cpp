#include "olehelper/CClipBoardHelper.h"

#include "olehelper/OleDataReader.h"

#include <new>

namespace olehelper {
namespace {

constexpr char kProgId[] = "ClipBoardHelper.ClipBoardHelper.1";

// The clipboard's data object, taken for one call and released at its end.
class ClipboardSource {
 public:
  ClipboardSource() {
    if (FAILED(OleGetClipboard(&data_))) data_ = nullptr;
  }
  ~ClipboardSource() {
    if (data_) data_->Release();
  }
  ClipboardSource(const ClipboardSource&) = delete;
  ClipboardSource& operator=(const ClipboardSource&) = delete;
  IDataObject* Get() const { return data_; }

 private:
  IDataObject* data_ = nullptr;
};

}  // namespace

HRESULT CClipBoardHelper::CreateInstance(REFIID riid, void** ppv) {
  return vlcom::CreateAndQuery(new (std::nothrow) CClipBoardHelper(), riid, ppv);
}

CClipBoardHelper::CClipBoardHelper() : vlcom::DispatchImpl<IClipBoardHelper>(IID_IClipBoardHelper) {}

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

HRESULT CClipBoardHelper::Finish(HRESULT hr, const std::string& error) {
  if (SUCCEEDED(hr) || hr == E_POINTER) return hr;
  return vlcom::Fail(E_FAIL, error, GUID_NULL, vlcom::ProgIdOf(CLSID_ClipBoardHelper, kProgId));
}

HRESULT CClipBoardHelper::GetData(LONG Format, VARIANT* Data) {
  ClipboardSource source;
  OleDataReader reader(source.Get(), kClipboardTexts);
  return Finish(reader.GetData(Format, Data), reader.Error());
}

HRESULT CClipBoardHelper::GetFileCount(LONG* Count) {
  ClipboardSource source;
  OleDataReader reader(source.Get(), kClipboardTexts);
  return Finish(reader.GetFileCount(Count), reader.Error());
}

HRESULT CClipBoardHelper::GetFileName(LONG Index, BSTR* Name) {
  ClipboardSource source;
  OleDataReader reader(source.Get(), kClipboardTexts);
  return Finish(reader.GetFileName(Index, Name), reader.Error());
}

HRESULT CClipBoardHelper::GetFormat(LONG Format, VARIANT_BOOL* Present) {
  ClipboardSource source;
  OleDataReader reader(source.Get(), kClipboardTexts);
  return Finish(reader.GetFormat(Format, Present), reader.Error());
}

HRESULT CClipBoardHelper::GetVirtualFileCount(LONG* Count) {
  ClipboardSource source;
  OleDataReader reader(source.Get(), kClipboardTexts);
  return Finish(reader.GetVirtualFileCount(Count), reader.Error());
}

HRESULT CClipBoardHelper::GetVirtualFileName(LONG Index, BSTR* Name) {
  ClipboardSource source;
  OleDataReader reader(source.Get(), kClipboardTexts);
  return Finish(reader.GetVirtualFileName(Index, Name), reader.Error());
}

HRESULT CClipBoardHelper::SaveVirtualFile(LONG Index, BSTR Path, BSTR FileName, VARIANT_BOOL* Done) {
  ClipboardSource source;
  OleDataReader reader(source.Get(), kClipboardTexts);
  return Finish(reader.SaveVirtualFile(Index, Path, FileName, Done), reader.Error());
}

HRESULT CClipBoardHelper::InterfaceSupportsErrorInfo(REFIID riid) {
  return IsEqualIID(riid, IID_IClipBoardHelper) ? S_OK : S_FALSE;
}

}  // namespace olehelper
