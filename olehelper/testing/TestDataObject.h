// A data object of the tests: text, a file-drop list and virtual files
// ("FileGroupDescriptor" with "FileContents" as streams or memory blocks).
#pragma once

#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace olehelper::testing {

// The bytes of a CF_HDROP block listing `names` (ANSI, or UTF-16 when wide).
std::string MakeDropFiles(const std::vector<std::string>& names, bool wide = false);

struct VirtualFile {
  std::string name;
  std::string contents;
  uint64_t lastWriteTime = 0;  // descriptor time; 0 = none
  uint32_t flags = 0;
  uint64_t size = 0;           // descriptor size (with flag 0x40)
};
// The bytes of a "FileGroupDescriptor" block; `countField` overrides the count.
std::string MakeFileGroupDescriptor(const std::vector<VirtualFile>& files, int64_t countField = -1);

class TestDataObject final : public IDataObject {
 public:
  static TestDataObject* Create();  // one reference

  // Data per clipboard format, served in global memory.
  void SetGlobal(UINT format, const std::string& bytes) { globals_[format] = bytes; }
  void SetText(const std::string& text) { SetGlobal(CF_TEXT, text + std::string(1, '\0')); }
  void SetDropFiles(const std::vector<std::string>& names) { SetGlobal(CF_HDROP, MakeDropFiles(names)); }
  // Descriptors and contents; contents come as streams unless asGlobal.
  void SetVirtualFiles(const std::vector<VirtualFile>& files, bool asGlobal = false);
  // The stream of FileContents reports this modification time (0 = none).
  void SetStreamTime(uint64_t fileTime) { streamTime_ = fileTime; }
  // The stream of FileContents fails after this many bytes (-1 = never).
  void SetStreamFailureAfter(int64_t bytes) { streamFailAfter_ = bytes; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  LONG RefCount() const { return refs_; }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override;
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override;
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  TestDataObject() = default;
  bool Offers(UINT format, DWORD tymed) const;

  LONG refs_ = 1;
  std::map<UINT, std::string> globals_;
  std::vector<std::string> contents_;
  bool contentsAsGlobal_ = false;
  uint64_t streamTime_ = 0;
  int64_t streamFailAfter_ = -1;
};

}  // namespace olehelper::testing
