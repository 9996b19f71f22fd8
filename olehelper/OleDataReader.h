// The readers shared by OleHelper (data of the drag in progress) and
// ClipBoardHelper (the clipboard): text, file-drop lists and virtual files.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <string>

namespace olehelper {

// The failure texts, which name the source in the host's terms.
struct ReaderTexts {
  const char* noSource;
  const char* formatMissing;
  const char* noDescriptor;
  const char* noContents;
};
extern const ReaderTexts kDropSourceTexts;
extern const ReaderTexts kClipboardTexts;

extern const char* const kTextFormatNotSupported;
extern const char* const kTextBadIndex;
extern const char* const kTextBadFileName;
extern const char* const kTextNoFolder;
extern const char* const kTextNameTooLong;
extern const char* const kTextFileExists;
extern const char* const kTextSaveFailed;

// Each method returns S_OK, or E_FAIL with Error() holding the text for the
// host (empty: a failure without a text). Outputs are set first, so a failed
// call leaves 0, an empty text, an empty variant or false.
class OleDataReader {
 public:
  OleDataReader(IDataObject* source, const ReaderTexts& texts) : source_(source), texts_(texts) {}

  HRESULT GetData(LONG format, VARIANT* data);
  HRESULT GetFileCount(LONG* count);
  HRESULT GetFileName(LONG index, BSTR* name);
  HRESULT GetFormat(LONG format, VARIANT_BOOL* present);
  HRESULT GetVirtualFileCount(LONG* count);
  HRESULT GetVirtualFileName(LONG index, BSTR* name);
  // Never replaces an existing file: a caller that wants the new copy removes
  // the old one first.
  HRESULT SaveVirtualFile(LONG index, BSTR path, BSTR fileName, VARIANT_BOOL* done);

  const std::string& Error() const { return error_; }

 private:
  HRESULT Fail(const char* text);
  HRESULT Fetch(UINT format, LONG index, std::string& bytes);
  HRESULT FetchDescriptors(std::string& bytes);

  IDataObject* source_;
  const ReaderTexts& texts_;
  std::string error_;
};

// The clipboard format numbers of the virtual-file formats.
UINT FileGroupDescriptorFormat();
UINT FileContentsFormat();

}  // namespace olehelper
