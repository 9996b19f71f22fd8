/*
 * Serves the reader calls that both helpers offer the host, all from one IDataObject. Each call
 * fetches the needed format afresh as an HGLOBAL copy, parses it with the OleDataFormats functions
 * and converts the result to a BSTR or VARIANT. Failures go through Fail, which stores the host's
 * text in error_ and returns E_FAIL. The ReaderTexts chosen at construction name the source as
 * drag data or clipboard. SaveVirtualFile joins both virtual-file formats: the descriptor block
 * gives the name, size and time of entry Index, and FileContents, asked for with that same index,
 * gives the bytes.
 */
#include "olehelper/OleDataReader.h"

#include "olehelper/ComSupport.h"
#include "olehelper/OleDataFormats.h"

#include <vector>

namespace olehelper {

const ReaderTexts kDropSourceTexts = {
    "Keine Datenquelle vorhanden.",
    "Datenquelle enthält keine Daten im gewünschten Format.",
    "Datenquelle enthält keine Daten im Format FileGroupDescriptor.",
    "Datenquelle enthält keine Daten im Format FileContents.",
};
const ReaderTexts kClipboardTexts = {
    "Clipboard kann nicht geöffnet werden.",
    "Clipboard enthält keine Daten im gewünschten Format.",
    "Clipboard enthält keine Daten im Format FileGroupDescriptor.",
    "Clipboard enthält keine Daten im Format FileContents.",
};

const char* const kTextFormatNotSupported = "GetData unterstützt dieses Datenformat noch nicht.";
const char* const kTextBadIndex = "Ungültiger Index.";
const char* const kTextBadFileName = "Ungültiger Dateiname.";
const char* const kTextNoFolder = "Kein Zielordner angegeben.";
const char* const kTextNameTooLong = "Der Dateiname ist zu lang.";
const char* const kTextFileExists = "Die Datei ist bereits vorhanden.";
const char* const kTextSaveFailed = "Die Datei konnte nicht vollständig geschrieben werden.";

namespace {

// One less than MAX_PATH leaves room for the terminating zero, so a target of exactly 259
// characters still passes.
constexpr size_t kMaxPathChars = MAX_PATH - 1;
// Stream copy size. For example, 2500 bytes arrive as reads of 1000, 1000 and 500, and then a read
// of 0 ends the copy.
constexpr ULONG kCopyPiece = 1000;

// lindex -1 asks for the whole data; SaveVirtualFile passes the item index instead for
// FileContents.
FORMATETC ContentFormat(UINT format, LONG index, DWORD tymed) {
  FORMATETC f = {};
  f.cfFormat = static_cast<CLIPFORMAT>(format);
  f.dwAspect = DVASPECT_CONTENT;
  f.lindex = index;
  f.tymed = tymed;
  return f;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Copies a global memory block, at most `limit` bytes.
bool CopyGlobal(HGLOBAL global, std::string& bytes, SIZE_T limit = SIZE_T(-1)) {
  // GlobalSize can exceed what the source stored. That is why the text reader cuts at the first
  // zero and the memory branch of SaveVirtualFile passes a limit.
  SIZE_T size = GlobalSize(global);
  if (size > limit) size = limit;
  const void* p = GlobalLock(global);
  // A zero-size block needs no pointer, so only a failed lock of a non-empty block is a failure.
  if (!p && size) return false;
  bytes.assign(static_cast<const char*>(p), size);
  GlobalUnlock(global);
  return true;
}

bool WriteAll(HANDLE file, const void* data, DWORD size) {
  DWORD written = 0;
  // A short write counts as failure as well, not only a false return.
  return WriteFile(file, data, size, &written, nullptr) && written == size;
}

}  // namespace

// Registering a name that already exists returns its existing number, so calling these on each use
// gives the same value every time.
UINT FileGroupDescriptorFormat() { return RegisterClipboardFormatA("FileGroupDescriptor"); }
UINT FileContentsFormat() { return RegisterClipboardFormatA("FileContents"); }

HRESULT OleDataReader::Fail(const char* text) {
  // A null text stores an empty error, which the host sees as a failure without a description.
  error_ = text ? text : "";
  return E_FAIL;
}

HRESULT OleDataReader::Fetch(UINT format, LONG index, std::string& bytes) {
  FORMATETC f = ContentFormat(format, index, TYMED_HGLOBAL);
  STGMEDIUM medium = {};
  HRESULT hr = source_->GetData(&f, &medium);
  if (FAILED(hr)) return hr;
  // Only an HGLOBAL medium is copied; any other medium, or a failed copy, gives E_UNEXPECTED. The
  // medium is released in every case once GetData has succeeded.
  bool ok = medium.tymed == TYMED_HGLOBAL && CopyGlobal(medium.hGlobal, bytes);
  ReleaseStgMedium(&medium);
  return ok ? S_OK : E_UNEXPECTED;
}

HRESULT OleDataReader::FetchDescriptors(std::string& bytes) {
  if (!source_) return Fail(texts_.noSource);
  // Any failure inside Fetch, whether GetData, the medium type or the copy, is reported as the
  // missing descriptor format.
  if (FAILED(Fetch(FileGroupDescriptorFormat(), -1, bytes))) return Fail(texts_.noDescriptor);
  return S_OK;
}

HRESULT OleDataReader::GetData(LONG format, VARIANT* data) {
  if (!data) return E_POINTER;
  // The variant is initialized before any check, so every failure returns VT_EMPTY.
  VariantInit(data);
  if (!source_) return Fail(texts_.noSource);
  FORMATETC f = ContentFormat(UINT(format), -1, TYMED_HGLOBAL);
  // Presence is tested before support. A format the source lacks, such as CF_BITMAP, is reported
  // as missing; a present but unhandled one, such as CF_HDROP, gets the not-supported text.
  if (source_->QueryGetData(&f) != S_OK) return Fail(texts_.formatMissing);
  if (format != CF_TEXT && format != CF_OEMTEXT) return Fail(kTextFormatNotSupported);
  std::string bytes;
  if (FAILED(Fetch(UINT(format), -1, bytes))) return Fail(texts_.formatMissing);
  // Cuts at the first zero byte, so the BSTR holds only the text, not the terminator or the
  // block's slack.
  bytes.resize(strnlen(bytes.data(), bytes.size()));
  // OEM text is read in the OEM code page, or its umlauts would come out wrong.
  V_VT(data) = VT_BSTR;
  V_BSTR(data) = format == CF_OEMTEXT ? CodePageToBstr(CP_OEMCP, bytes) : AnsiToBstr(bytes);
  return S_OK;
}

HRESULT OleDataReader::GetFormat(LONG format, VARIANT_BOOL* present) {
  if (!present) return E_POINTER;
  *present = 0;
  if (!source_) return Fail(texts_.noSource);
  FORMATETC f = ContentFormat(UINT(format), -1, TYMED_HGLOBAL);
  *present = source_->QueryGetData(&f) == S_OK ? 1 : 0;
  return S_OK;
}

HRESULT OleDataReader::GetFileCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  if (!source_) return Fail(texts_.noSource);
  std::string bytes;
  // Each call fetches and parses the drop list again. Nothing is kept between GetFileCount and
  // GetFileName.
  if (FAILED(Fetch(CF_HDROP, -1, bytes))) return Fail(texts_.formatMissing);
  *count = LONG(DropFileNames(Bytes(bytes), bytes.size()).size());
  return S_OK;
}

HRESULT OleDataReader::GetFileName(LONG index, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  if (!source_) return Fail(texts_.noSource);
  std::string bytes;
  if (FAILED(Fetch(CF_HDROP, -1, bytes))) return Fail(texts_.formatMissing);
  std::vector<std::string> names = DropFileNames(Bytes(bytes), bytes.size());
  // The negative test comes first because casting a negative index to size_t would wrap to a huge
  // value.
  if (index < 0 || size_t(index) >= names.size()) return Fail(kTextBadIndex);
  *name = AnsiToBstr(names[size_t(index)]);
  return S_OK;
}

HRESULT OleDataReader::GetVirtualFileCount(LONG* count) {
  if (!count) return E_POINTER;
  *count = 0;
  std::string bytes;
  // FetchDescriptors has already set the error text, so its result is passed on unchanged.
  if (HRESULT hr = FetchDescriptors(bytes); FAILED(hr)) return hr;
  *count = LONG(VirtualFileCount(Bytes(bytes), bytes.size()));
  return S_OK;
}

HRESULT OleDataReader::GetVirtualFileName(LONG index, BSTR* name) {
  if (!name) return E_POINTER;
  *name = nullptr;
  std::string bytes;
  if (HRESULT hr = FetchDescriptors(bytes); FAILED(hr)) return hr;
  VirtualFileDescriptor d;
  if (index < 0 || !ReadVirtualFileDescriptor(Bytes(bytes), bytes.size(), size_t(index), d))
    return Fail(kTextBadIndex);
  // The name the file is saved under, so a host that builds the path from it
  // finds the file and stays inside its folder.
  std::string safe = SafeFileNameComponent(d.fileName);
  // A name that cleans down to nothing, such as "..", fails here. A SaveVirtualFile call without a
  // name fails on the same entry.
  if (safe.empty()) return Fail(kTextBadFileName);
  *name = AnsiToBstr(safe);
  return S_OK;
}

HRESULT OleDataReader::SaveVirtualFile(LONG index, BSTR path, BSTR fileName, VARIANT_BOOL* done) {
  if (!done) return E_POINTER;
  *done = 0;
  std::string bytes;
  // FetchDescriptors also checks source_, so the GetData call below never runs without a source.
  if (HRESULT hr = FetchDescriptors(bytes); FAILED(hr)) return hr;
  VirtualFileDescriptor d;
  if (index < 0 || !ReadVirtualFileDescriptor(Bytes(bytes), bytes.size(), size_t(index), d))
    return Fail(kTextBadIndex);

  // lindex selects the item. The source may answer with a stream or a memory block; anything else
  // is refused below.
  FORMATETC f = ContentFormat(FileContentsFormat(), index, TYMED_ISTREAM | TYMED_HGLOBAL);
  STGMEDIUM medium = {};
  if (FAILED(source_->GetData(&f, &medium))) return Fail(texts_.noContents);
  // From here on, every return releases the medium through this guard.
  struct MediumGuard {
    STGMEDIUM& m;
    ~MediumGuard() { ReleaseStgMedium(&m); }
  } guard{medium};
  if (medium.tymed != TYMED_ISTREAM && medium.tymed != TYMED_HGLOBAL) return Fail(texts_.noContents);

  std::string folder = BstrToAnsi(path);
  if (folder.empty()) return Fail(kTextNoFolder);
  std::string requested = BstrToAnsi(fileName);
  std::string name;
  // A name chosen by the host is refused, not adjusted, unless it already is one safe component.
  // For example, "..\raus.wav" fails instead of becoming raus.wav.
  if (!requested.empty()) {
    if (!IsSafeFileNameComponent(requested)) return Fail(kTextBadFileName);
    name = requested;
  } else {
    // Without a chosen name, the descriptor name is cleaned exactly as GetVirtualFileName cleans
    // it, so the file is saved under the name the host was given.
    name = SafeFileNameComponent(d.fileName);
    if (name.empty()) return Fail(kTextBadFileName);
  }
  std::string target = JoinTargetPath(folder, name);
  // Checked before the file is created, so an overlong path leaves nothing behind.
  if (target.size() > kMaxPathChars) return Fail(kTextNameTooLong);

  // CREATE_NEW fails on an existing file, which keeps the never-replace rule. Share mode 0 keeps
  // other openers out while the file is written.
  HANDLE file = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    return Fail(GetLastError() == ERROR_FILE_EXISTS ? kTextFileExists : nullptr);

  bool ok = true;
  FILETIME sourceTime = {};
  if (medium.tymed == TYMED_ISTREAM) {
    char piece[kCopyPiece];
    for (;;) {
      ULONG got = 0;
      HRESULT hr = medium.pstm->Read(piece, kCopyPiece, &got);
      if (FAILED(hr)) { ok = false; break; }  // a broken stream is not a complete file
      // A read of zero bytes, whether the call returned S_OK or S_FALSE, is the end of the stream.
      if (got == 0) break;
      if (!WriteAll(file, piece, got)) { ok = false; break; }
    }
    STATSTG stat = {};
    // The stream's modification time is taken only after a complete copy. A zero mtime falls back
    // to the descriptor time below.
    if (ok && SUCCEEDED(medium.pstm->Stat(&stat, STATFLAG_NONAME))) sourceTime = stat.mtime;
  } else {
    // A size from the descriptor is trusted only as far as the block reaches.
    SIZE_T limit = GlobalSize(medium.hGlobal);
    // Example: 10 bytes of content with FD_FILESIZE 4 writes 4 bytes. With a stated size of 1 MiB
    // the limit stays at GlobalSize, and all 10 bytes are written.
    if ((d.flags & kFdFileSize) && d.fileSize < limit) limit = SIZE_T(d.fileSize);
    std::string content;
    ok = CopyGlobal(medium.hGlobal, content, limit) && WriteAll(file, content.data(), DWORD(content.size()));
  }
  if (!ok) {
    CloseHandle(file);
    // The handle is closed first, since this unshared handle would block the delete. A failed save
    // leaves no partial file.
    DeleteFileA(target.c_str());
    return Fail(kTextSaveFailed);
  }
  FILETIME when = sourceTime;
  // The stream time wins, then the descriptor time. When both are zero, the file keeps the time it
  // got when it was created.
  if (when.dwLowDateTime == 0 && when.dwHighDateTime == 0) {
    when.dwLowDateTime = DWORD(d.lastWriteTime);
    when.dwHighDateTime = DWORD(d.lastWriteTime >> 32);
  }
  if (when.dwLowDateTime != 0 || when.dwHighDateTime != 0) SetFileTime(file, nullptr, nullptr, &when);
  CloseHandle(file);
  *done = 1;
  return S_OK;
}

}  // namespace olehelper
