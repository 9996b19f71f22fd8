// Files written whole: the bytes go to a work file beside the target (a name
// the system picks, so no user's file is touched), which is flushed, checked
// for every byte and only then moved into place. Whatever fails on the way -
// a full disk, a folder that cannot be written, a source that cannot be
// read - removes the work file again and leaves the target as it was: a
// file there before is kept until the new one is whole, and no cut copy is
// ever left behind.
#pragma once

#include "soundkernel/libshared/uWorkFile.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vl {

// What a whole write does with a file already at its target.
enum class TExisting {
    Keep,     // never replaced: the write fails (ERROR_FILE_EXISTS) instead
    Replace,  // replaced, but only by the complete new file
};

// A file written piece by piece beside its target and placed when complete.
class TWholeFileWriter {
public:
    // Starts the work file in the folder of nearPath; Error() says why when
    // it cannot be made.
    explicit TWholeFileWriter(const std::string& nearPath);
    ~TWholeFileWriter();  // a work file not placed is removed
    TWholeFileWriter(const TWholeFileWriter&) = delete;
    TWholeFileWriter& operator=(const TWholeFileWriter&) = delete;

    bool Good() const { return error_ == 0; }
    // The platform's reason of the first failure (0 while none).
    DWORD Error() const { return error_; }
    uint64_t Written() const { return written_; }

    // Appends n bytes; false once anything failed.
    bool Write(const void* data, size_t n);
    // The last-write time the placed file gets (a copy keeps its source's).
    void SetLastWriteTime(const FILETIME& t);
    // Flushes and closes the work file and checks that it holds every byte
    // written; on failure the work file is removed.
    bool Complete();
    // After Complete: moves the work file to target. False (the work file
    // kept for another name, Error() why) when the move fails or, with
    // Keep, target exists.
    bool MoveTo(const std::string& target, TExisting existing);
    // Complete, then MoveTo; the work file is removed when either fails.
    bool Finish(const std::string& target, TExisting existing);

private:
    void Fail(DWORD error);

    TWorkFile work_;
    HANDLE h_ = INVALID_HANDLE_VALUE;
    uint64_t written_ = 0;
    DWORD error_ = 0;
    bool haveTime_ = false;
    FILETIME lastWrite_{};
};

// Why a whole copy or move failed: the platform's error, and whether it was
// the source that could not be read (else the target's disk or folder).
struct TWholeResult {
    DWORD error = 0;
    bool sourceFailed = false;
    bool Ok() const { return error == 0; }
};

// source copied to target whole, with its last-write time.
TWholeResult CopyFileWhole(const std::string& source, const std::string& target, TExisting existing);
// size bytes written to target whole.
TWholeResult WriteFileWhole(const std::string& target, const void* data, size_t size, TExisting existing);
// source moved to target, which is never replaced: renamed when both lie on
// one disk, else copied whole and the source deleted only once the copy is
// in place (a source that cannot be deleted leaves both).
TWholeResult MoveFileWhole(const std::string& source, const std::string& target);

}  // namespace vl
