// What OleHelper and ClipBoardHelper share: the reader methods of their dual
// interfaces, answered by an OleDataReader over the data object the helper
// reads (the drag in progress, or the clipboard), and the error information a
// failed call leaves for the host under the class's ProgID.
#pragma once

#include "olehelper/ComSupport.h"
#include "olehelper/OleDataReader.h"

#include <string>

namespace olehelper {

template <class Iface>
class DataReaderObject : public vlcom::DispatchImpl<Iface>, public ISupportErrorInfo {
 public:
  HRESULT STDMETHODCALLTYPE GetData(LONG Format, VARIANT* Data) override {
    return Read([&](OleDataReader& reader) { return reader.GetData(Format, Data); });
  }
  HRESULT STDMETHODCALLTYPE GetFileCount(LONG* Count) override {
    return Read([&](OleDataReader& reader) { return reader.GetFileCount(Count); });
  }
  HRESULT STDMETHODCALLTYPE GetFileName(LONG Index, BSTR* Name) override {
    return Read([&](OleDataReader& reader) { return reader.GetFileName(Index, Name); });
  }
  HRESULT STDMETHODCALLTYPE GetFormat(LONG Format, VARIANT_BOOL* Present) override {
    return Read([&](OleDataReader& reader) { return reader.GetFormat(Format, Present); });
  }
  HRESULT STDMETHODCALLTYPE GetVirtualFileCount(LONG* Count) override {
    return Read([&](OleDataReader& reader) { return reader.GetVirtualFileCount(Count); });
  }
  HRESULT STDMETHODCALLTYPE GetVirtualFileName(LONG Index, BSTR* Name) override {
    return Read([&](OleDataReader& reader) { return reader.GetVirtualFileName(Index, Name); });
  }
  HRESULT STDMETHODCALLTYPE SaveVirtualFile(LONG Index, BSTR Path, BSTR FileName, VARIANT_BOOL* Done) override {
    return Read([&](OleDataReader& reader) { return reader.SaveVirtualFile(Index, Path, FileName, Done); });
  }

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    return IsEqualIID(riid, iid_) ? S_OK : S_FALSE;
  }

 protected:
  DataReaderObject(REFIID iid, REFCLSID clsid, const char* progId, const ReaderTexts& texts)
      : vlcom::DispatchImpl<Iface>(iid), iid_(iid), clsid_(clsid), progId_(progId), texts_(texts) {}

  // The data object one call reads (null: there is none), and the end of that
  // call's use of it.
  virtual IDataObject* BeginRead() = 0;
  virtual void EndRead(IDataObject*) {}

 private:
  template <class Call>
  HRESULT Read(Call call) {
    IDataObject* data = BeginRead();
    OleDataReader reader(data, texts_);
    HRESULT hr = Finish(call(reader), reader.Error());
    EndRead(data);
    return hr;
  }

  HRESULT Finish(HRESULT hr, const std::string& error) {
    if (SUCCEEDED(hr) || hr == E_POINTER) return hr;
    return vlcom::Fail(E_FAIL, error, GUID_NULL, vlcom::ProgIdOf(clsid_, progId_));
  }

  const IID iid_;
  const CLSID clsid_;
  const char* progId_;
  const ReaderTexts& texts_;
};

}  // namespace olehelper
