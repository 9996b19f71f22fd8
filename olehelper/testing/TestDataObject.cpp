/*
 * Builds the raw byte blocks of a CF_HDROP list and a FileGroupDescriptor, and serves them through
 * an IDataObject whose data is stored per clipboard format in globals_. QueryGetData asks Offers
 * whether a format and medium are served, and GetData refuses whatever QueryGetData refuses. Each
 * GetData hands out a fresh copy: in global memory, or for FileContents either a new ContentStream
 * or a global block, as chosen by SetVirtualFiles. FileContents is picked by lindex, which indexes
 * contents_ in the same order as the descriptor records.
 */
#include "olehelper/testing/TestDataObject.h"

#include <shlobj.h>

#include <algorithm>
#include <cstring>

namespace olehelper::testing {
namespace {

// Writes v little-endian into four existing bytes, so 0x01020304 becomes 04 03 02 01; at + 4 must
// not exceed s.size(), since operator[] does not grow the string.
void PutU32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

HGLOBAL GlobalFrom(const std::string& bytes) {
  // Allocates at least one byte, so empty data still gets a valid handle; returns null only when
  // allocation fails.
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, bytes.size() ? bytes.size() : 1);
  if (!g) return nullptr;
  void* p = GlobalLock(g);
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  GlobalUnlock(g);
  return g;
}

// A read-only stream over bytes that can report a time and break on purpose.
class ContentStream final : public IStream {
 public:
  // Each stream starts with one reference in refs_, which belongs to whoever receives it; a
  // negative failAfter_ never fails.
  ContentStream(std::string bytes, uint64_t time, int64_t failAfter)
      : bytes_(std::move(bytes)), time_(time), failAfter_(failAfter) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IStream) ||
        IsEqualIID(riid, IID_ISequentialStream)) {
      *ppv = static_cast<IStream*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return ULONG(left);
  }
  HRESULT STDMETHODCALLTYPE Read(void* out, ULONG want, ULONG* got) override {
    if (got) *got = 0;
    // Once the position has reached failAfter_, every further read fails without moving.
    if (failAfter_ >= 0 && int64_t(pos_) >= failAfter_) return STG_E_READFAULT;
    size_t n = std::min<size_t>(want, bytes_.size() - pos_);
    // A read never passes the failure point: with 10 bytes, failAfter_ 4 and want 8, n becomes 4,
    // the call returns S_FALSE with *got 4, and the next Read returns STG_E_READFAULT.
    if (failAfter_ >= 0) n = std::min<size_t>(n, size_t(failAfter_ - int64_t(pos_)));
    std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    if (got) *got = ULONG(n);
    // S_FALSE tells the reader that fewer bytes came than were asked for, including 0 bytes at the
    // end.
    return n < want ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  // The reported size is always the whole length, not what is left after reads.
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    std::memset(stat, 0, sizeof *stat);
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    // The 64-bit time splits into the two FILETIME halves; a time of 0 leaves mtime all zero.
    stat->mtime.dwLowDateTime = DWORD(time_);
    stat->mtime.dwHighDateTime = DWORD(time_ >> 32);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  LONG refs_ = 1;
  std::string bytes_;
  size_t pos_ = 0;
  uint64_t time_;
  int64_t failAfter_;
};

}  // namespace

// Layout: a 20-byte header whose field at offset 0 is 20, the offset of the list, and whose field
// at 16 is the wide flag; then each name with a terminator, then one more terminator. For
// {"a","b"} narrow that is 20 bytes plus a\0b\0\0, 25 bytes.
std::string MakeDropFiles(const std::vector<std::string>& names, bool wide) {
  std::string s(20, '\0');
  PutU32(s, 0, 20);
  PutU32(s, 16, wide ? 1 : 0);
  for (const std::string& n : names) {
    for (char c : n) {
      s += c;
      if (wide) s += '\0';  // ASCII names in the tests
    }
    // In wide form each terminator takes two bytes.
    s.append(wide ? 2 : 1, '\0');
  }
  s.append(wide ? 2 : 1, '\0');
  return s;
}

// A 4-byte count followed by one 332-byte record per file, with fields at offsets 0 (flags), 56
// (last write time, low then high), 64 and 68 (size, high then low) and 72 (name, up to 260
// bytes); every other byte stays zero.
std::string MakeFileGroupDescriptor(const std::vector<VirtualFile>& files, int64_t countField) {
  std::string s(4 + files.size() * 332, '\0');
  // A countField of 0 or more is written as given, so a block can claim more or fewer records than
  // it holds; a negative one writes the real count.
  PutU32(s, 0, uint32_t(countField >= 0 ? countField : int64_t(files.size())));
  for (size_t i = 0; i < files.size(); ++i) {
    size_t at = 4 + i * 332;
    const VirtualFile& f = files[i];
    PutU32(s, at, f.flags);
    PutU32(s, at + 56, uint32_t(f.lastWriteTime));
    PutU32(s, at + 60, uint32_t(f.lastWriteTime >> 32));
    PutU32(s, at + 64, uint32_t(f.size >> 32));
    PutU32(s, at + 68, uint32_t(f.size));
    std::memcpy(&s[at + 72], f.name.data(), std::min<size_t>(f.name.size(), 260));
  }
  return s;
}

TestDataObject* TestDataObject::Create() { return new TestDataObject(); }

// Replaces the descriptor and all contents; contents_[i] belongs to record i, which GetData finds
// by lindex. An empty list leaves a descriptor with count 0, and FileContents is no longer
// offered.
void TestDataObject::SetVirtualFiles(const std::vector<VirtualFile>& files, bool asGlobal) {
  SetGlobal(RegisterClipboardFormatA("FileGroupDescriptor"), MakeFileGroupDescriptor(files));
  contents_.clear();
  for (const VirtualFile& f : files) contents_.push_back(f.contents);
  contentsAsGlobal_ = asGlobal;
}

HRESULT TestDataObject::QueryInterface(REFIID riid, void** ppv) {
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
    *ppv = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG TestDataObject::AddRef() { return ULONG(InterlockedIncrement(&refs_)); }

ULONG TestDataObject::Release() {
  LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return ULONG(left);
}

// tymed is a bitmask, so a request naming several media matches when one of them is the served
// one. FileContents is offered only while contents exist, and only in the medium set by
// SetVirtualFiles; every other format needs a stored entry and the HGLOBAL bit.
bool TestDataObject::Offers(UINT format, DWORD tymed) const {
  if (format == RegisterClipboardFormatA("FileContents") && !contents_.empty())
    return tymed & (contentsAsGlobal_ ? TYMED_HGLOBAL : TYMED_ISTREAM);
  return globals_.count(format) && (tymed & TYMED_HGLOBAL);
}

HRESULT TestDataObject::QueryGetData(FORMATETC* f) {
  // A null FORMATETC is reported as a wrong aspect.
  if (!f || f->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  return Offers(f->cfFormat, f->tymed) ? S_OK : DV_E_FORMATETC;
}

HRESULT TestDataObject::GetData(FORMATETC* f, STGMEDIUM* medium) {
  // Zeroed first, so a refused request leaves an empty medium with no pUnkForRelease; on success
  // the receiver owns the handle or stream.
  std::memset(medium, 0, sizeof *medium);
  if (QueryGetData(f) != S_OK) return DV_E_FORMATETC;
  if (f->cfFormat == RegisterClipboardFormatA("FileContents")) {
    // An lindex of -1 (all files), or one past the last file, is refused.
    if (f->lindex < 0 || size_t(f->lindex) >= contents_.size()) return DV_E_LINDEX;
    const std::string& bytes = contents_[size_t(f->lindex)];
    if (contentsAsGlobal_) {
      medium->tymed = TYMED_HGLOBAL;
      medium->hGlobal = GlobalFrom(bytes);
    } else {
      medium->tymed = TYMED_ISTREAM;
      medium->pstm = new ContentStream(bytes, streamTime_, streamFailAfter_);
    }
    return S_OK;
  }
  medium->tymed = TYMED_HGLOBAL;
  // The entry exists here, because Offers found it before.
  medium->hGlobal = GlobalFrom(globals_[f->cfFormat]);
  return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
}

HRESULT TestDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) {
  if (out) out->ptd = nullptr;
  return DATA_S_SAMEFORMATETC;
}

HRESULT TestDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
  if (direction != DATADIR_GET) return E_NOTIMPL;
  std::vector<FORMATETC> list;
  // Formats appear in ascending format number, which is the map's order, each as HGLOBAL with
  // lindex -1; FileContents, when offered, comes last.
  for (const auto& [format, bytes] : globals_)
    list.push_back({CLIPFORMAT(format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
  if (!contents_.empty())
    list.push_back({CLIPFORMAT(RegisterClipboardFormatA("FileContents")), nullptr, DVASPECT_CONTENT, -1,
                    DWORD(contentsAsGlobal_ ? TYMED_HGLOBAL : TYMED_ISTREAM)});
  return SHCreateStdEnumFmtEtc(UINT(list.size()), list.data(), formats);
}

}  // namespace olehelper::testing
