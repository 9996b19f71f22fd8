/*
 * Reads drop and clipboard payloads directly from little-endian byte blocks. Every read is bounded
 * by the block size, so a short or inconsistent block gives fewer results instead of a read past
 * its end. DropFileNames walks a CF_HDROP name list in either character width and converts wide
 * names through WideToAnsi. ReadVirtualFileDescriptor relies on VirtualFileCount's cap for its
 * bounds. The key-state helpers map mouse and key flags onto the 1/2/4 codes of the host's drag
 * events.
 */
#include "olehelper/OleDataFormats.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace olehelper {
namespace {

// Assembles the value byte by byte, so the pointer needs no alignment; the caller must have four
// readable bytes.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr size_t kDropHeaderSize = 20;  // pFiles, pt, fNC, fWide
// fWide is the last four bytes of the 20-byte header, after pFiles (0 to 3), pt (4 to 11) and fNC
// (12 to 15).
constexpr size_t kDropWideFlag = 16;
constexpr uint32_t kKeyAlt = 0x20;  // MK_ALT of the drop-target key state

// 1, 2 and 4 for the three key-state flags given, each when it is set.
long KeyBits(uint32_t keyState, uint32_t one, uint32_t two, uint32_t four) {
  return (keyState & one ? 1 : 0) | (keyState & two ? 2 : 0) | (keyState & four ? 4 : 0);
}

std::string WideToAnsi(const std::wstring& wide) {
  if (wide.empty()) return {};
  // The first call only measures. A result of 0 leaves the string empty instead of sizing it from
  // a failed count.
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

std::vector<std::string> DropFileNames(const uint8_t* data, size_t size) {
  std::vector<std::string> names;
  if (!data || size < kDropHeaderSize) return names;
  // The offset is used as stated. One at or beyond size means the loop below never runs, and the
  // list comes back empty.
  size_t pos = ReadU32(data);
  bool wide = ReadU32(data + kDropWideFlag) != 0;
  while (pos < size) {
    if (wide) {
      std::wstring name;
      size_t p = pos;
      // Testing p + 1 < size keeps both bytes of each UTF-16 unit inside the block.
      while (p + 1 < size && (data[p] | data[p + 1] << 8) != 0) {
        name += wchar_t(data[p] | data[p + 1] << 8);
        p += 2;
      }
      if (p + 1 >= size || name.empty()) break;  // unterminated or the closing empty name
      names.push_back(WideToAnsi(name));
      pos = p + 2;
    } else {
      const void* end = std::memchr(data + pos, 0, size - pos);
      if (!end) break;
      size_t len = static_cast<const uint8_t*>(end) - (data + pos);
      // A zero byte right at pos is the empty name that closes the list.
      if (len == 0) break;
      names.emplace_back(reinterpret_cast<const char*>(data + pos), len);
      pos += len + 1;
    }
  }
  return names;
}

size_t VirtualFileCount(const uint8_t* data, size_t size) {
  if (!data || size < 4) return 0;
  uint32_t field = ReadU32(data);
  if (field > 0x7FFFFFFF) return 0;  // a negative count as the host sees it
  // Example: a block of 4 + 2 * 332 = 668 bytes whose count field says 1000 gives min(1000, 664 /
  // 332) = 2.
  return std::min<size_t>(field, (size - 4) / kFileDescriptorSize);
}

bool ReadVirtualFileDescriptor(const uint8_t* data, size_t size, size_t index,
                               VirtualFileDescriptor& out) {
  if (index >= VirtualFileCount(data, size)) return false;
  const uint8_t* d = data + 4 + index * kFileDescriptorSize;
  out.flags = ReadU32(d);
  // FILETIME low half at 56 and high half at 60, but the size is stored high word first, at 64,
  // then low at 68.
  out.lastWriteTime = uint64_t(ReadU32(d + 60)) << 32 | ReadU32(d + 56);
  out.fileSize = uint64_t(ReadU32(d + 64)) << 32 | ReadU32(d + 68);
  const char* name = reinterpret_cast<const char*>(d + 72);
  // strnlen bounds the read to the 260-byte name field, so a name with no zero byte stops at the
  // field end.
  out.fileName.assign(name, strnlen(name, MAX_PATH));
  return true;
}

long DragButtons(uint32_t keyState) { return KeyBits(keyState, MK_LBUTTON, MK_RBUTTON, MK_MBUTTON); }

long DragShift(uint32_t keyState) { return KeyBits(keyState, MK_SHIFT, MK_CONTROL, kKeyAlt); }

std::string JoinTargetPath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (path.empty() || path.back() != '\\') path += '\\';
  return path + name;
}

}  // namespace olehelper
