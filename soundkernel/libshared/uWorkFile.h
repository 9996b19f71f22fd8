// Safe handling of targets and work files: a result is written to a file of
// its own with a fresh name in the target's folder and moved into place only
// when it is complete, so a failure never costs the user the file that was
// there; and a source is never taken as its own target.
#pragma once

#include <string>

namespace vl {

// Folder part of path including its last backslash or slash ("" for a bare name).
std::string FolderOf(const std::string& path);

// True when a and b name one file: the same full path (case-insensitive, as
// the file system sees it) or, when both exist, the same volume and file index.
bool SameFile(const std::string& a, const std::string& b);

// A work file created empty with a name the system chose unique in a folder
// (so it cannot collide with a user's file); removed when the object goes
// unless it was moved onto a target.
class TWorkFile {
public:
    TWorkFile() = default;
    ~TWorkFile() { Discard(); }
    TWorkFile(const TWorkFile&) = delete;
    TWorkFile& operator=(const TWorkFile&) = delete;

    // Creates the file in the folder of nearPath; false when that fails.
    bool CreateBeside(const std::string& nearPath);
    const std::string& Path() const { return path_; }
    bool Exists() const { return !path_.empty(); }

    // Moves the work file onto target, replacing it; the work file is then
    // gone. False (and the work file kept) when the move fails.
    bool MoveOnto(const std::string& target);
    // Moves the work file to target, which must not exist: an existing file
    // is never replaced. False (and the work file kept) when target exists or
    // the move fails.
    bool MoveToNew(const std::string& target);
    // Deletes the work file now.
    void Discard();

private:
    std::string path_;
};

}  // namespace vl
