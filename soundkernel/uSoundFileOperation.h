// Copy, paste, delete and cut of parts of the open dictation's sound data
// (commands 16 to 19) and the export of parts as files of their own
// (command 22). The data bytes are moved as they are, without conversion;
// positions in milliseconds become offsets aligned to the file's blocks.
//
// The part that cut and copy keep lives in the clip file ".CLP" beside the
// backup file and outlives the commands: cut and copy leave it, paste and
// delete remove it.
#pragma once

#include "soundkernel/libshared/uUAFRW.h"
#include "soundkernel/libshared/uVar.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vl {

// Work files of the editing commands, derived from the backup path (command 13).
struct TSoundPartPaths {
    std::string clip;  // ".CLP": the kept part
    std::string tmp;   // ".TMP": pieces are this path with "1", "2" or "3" appended
};
TSoundPartPaths SoundPartPathsFor(const std::string& backupPath);

// Grows the file from its size to size by writing zeros and flushing them,
// so that the disk really holds the room (a file extended by SetSize alone
// takes no room on some disks, and a later write into it can still find the
// disk full). A write that fails cuts the file back to cutBackTo and throws
// (EWriteError). The position is kept.
void ReserveRoom(TFileStream& f, int64_t cutBackTo, int64_t size);

// Offset into the data for a position in ms: round(avgBytesPerSec x ms / 1000),
// 0 below one block, else cut down to a whole block; at most limit.
int32_t SoundPartOffset(double ms, uint32_t avgBytesPerSec, uint16_t blockAlign, int64_t limit);

// One editing operation on the main player's stream. The constructor fixes
// the part [start, end) from the player's sound-part bounds; the destructor
// puts the stream at the part's start (paste, cut, delete) or back where it
// was (copy) and re-synchronises the position clock. File errors throw
// (EStreamError; EWriteError for a write the disk refused). An operation
// that fails leaves the dictation and the clip file as they were: paste
// writes its room before it moves any sound, copy and cut write the new clip
// beside the old one and replace it only when it is whole.
class TSoundFileOperation {
public:
    TSoundFileOperation(TUAFStream& main, TSoundPartPaths paths, double startMs, double endMs);
    ~TSoundFileOperation();
    TSoundFileOperation(const TSoundFileOperation&) = delete;
    TSoundFileOperation& operator=(const TSoundFileOperation&) = delete;

    // 16: the part becomes the clip; nothing happens unless end > start.
    void Copy();
    // The part's bytes (none unless end > start) written at out's position;
    // the clip is left as it is. Returns the bytes written.
    int64_t CopyTo(TFileStream& out);
    // 17: the clip is inserted at the start and the clip file removed;
    // nothing happens without a clip file.
    void Paste();
    // 18: the part is removed and nothing is kept (an old clip goes too).
    void Delete();
    // 19: the part is removed and kept as the clip.
    void Cut();

    int32_t StartByte() const { return start_; }
    int32_t EndByte() const { return end_; }

private:
    void Remove(bool keepClip);
    // Bytes [from, from + n) of the data become the clip, the old clip
    // replaced only by a whole new one.
    void ReplaceClip(int64_t from, int64_t n);
    void Resize(int64_t dataBytes);

    TUAFStream& main_;
    TSoundPartPaths paths_;
    int64_t dataBytes_;        // data bytes actually in the file
    int64_t savedPosition_;    // stream position to return to
    int32_t start_ = 0, end_ = 0;
};

// One element of the export list.
struct TSoundPartExport {
    double startMs = 0;
    double endMs = 0;
    std::string target;
};

// Reads command 22's list: descriptor is the address of a one-dimensional
// OLE SAFEARRAY whose data pointer (byte 12) and element count (byte 16) are
// used; each element is 20 bytes: start (double, ms), end (double, ms) and
// the address of the zero-terminated target path. False for a null
// descriptor, or a null data pointer with elements.
bool ReadSoundPartList(const void* descriptor, std::vector<TSoundPartExport>& parts);

// Writes each part as a WAVE file of the open file's own format: a header,
// then the part's bytes as command 16 would copy them, with the sizes fixed.
// The user's clip file is not touched. The target is replaced only by a complete file, and a
// target that names the open file or a work file is refused. Progress texts
// go to progressWnd: "0" with the main file's path before the first part,
// element number / count x 100 with each target, "0" with the last target
// at the end. Returns 0, or 10 when a step failed (the remaining parts are
// not written).
int32_t ExportSoundParts(TUAFStream& main, const TSoundPartPaths& paths,
                         const std::vector<TSoundPartExport>& parts, HWND progressWnd,
                         TProgressSender& progress);

// The header of a WAVE file with the given format chunk content and data size:
// RIFF, "fmt ", a "fact" chunk for formats other than PCM, "data".
std::vector<uint8_t> MakeWaveHeader(const uint8_t* formatBytes, int32_t formatLength, int64_t dataBytes);

}  // namespace vl
