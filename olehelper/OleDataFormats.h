// The data formats of a drop or the clipboard, read as plain bytes: file-drop
// lists (CF_HDROP), virtual-file descriptors ("FileGroupDescriptor"), the
// mouse and key state of a drag, and the file names a virtual file is saved under.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "soundkernel/libshared/uFileName.h"

namespace olehelper {

// Names of a CF_HDROP block: the header's first field is the offset of a list
// of zero-ended names, ended by an empty name. ANSI lists come back as they
// stand; a list with the wide flag set comes back converted to the ANSI code
// page. A list that runs past the block ends there.
std::vector<std::string> DropFileNames(const uint8_t* data, size_t size);

// One entry of a "FileGroupDescriptor" block (ANSI descriptors of 332 bytes).
struct VirtualFileDescriptor {
  uint32_t flags = 0;
  uint64_t lastWriteTime = 0;  // FILETIME as one number; 0 = none
  uint64_t fileSize = 0;
  std::string fileName;        // up to the first zero byte of the 260-byte field
};

inline constexpr size_t kFileDescriptorSize = 332;
inline constexpr uint32_t kFdFileSize = 0x40;  // FD_FILESIZE: fileSize is valid

// The item count of a descriptor block, limited to the descriptors the block
// really holds (a count field larger than the data is not trusted).
size_t VirtualFileCount(const uint8_t* data, size_t size);
// The Index-th descriptor; false when Index is not below VirtualFileCount.
bool ReadVirtualFileDescriptor(const uint8_t* data, size_t size, size_t index,
                               VirtualFileDescriptor& out);

// DragOver/DragDrop arguments from the key state of IDropTarget.
long DragButtons(uint32_t keyState);  // left 1, right 2, middle 4
long DragShift(uint32_t keyState);    // shift 1, control 2, alt 4

// A name offered by a drag source made into one file-name component, and the
// check that a name already is one (shared with the device library).
using vl::IsSafeFileNameComponent;
using vl::SafeFileNameComponent;

// Path, then "\" unless Path ends in one, then the name.
std::string JoinTargetPath(const std::string& folder, const std::string& name);

}  // namespace olehelper
