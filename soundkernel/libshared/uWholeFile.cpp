/*
 * Writes a file whole. The bytes go to a work file made beside the target, and Complete flushes
 * it, checks its size against the bytes written, sets any last-write time and closes it. MoveTo
 * then puts it onto the target. Finish runs both steps and discards the work file on any failure.
 * Only the first error is kept. CopyFileWhole, WriteFileWhole and MoveFileWhole build on this
 * writer; in their result the flag is true when the error lies with the source.
 */
#include "soundkernel/libshared/uWholeFile.h"

#include <algorithm>
#include <vector>

namespace vl {

namespace {

// Each ReadFile or WriteFile call covers at most 65536 bytes; a 150000-byte write goes as 65536,
// 65536, 18928.
constexpr DWORD kPieceBytes = 64 * 1024;

// Some failures leave no error code, and an error of 0 would read as success.
DWORD LastErrorOr(DWORD fallback) {
    DWORD e = GetLastError();
    return e ? e : fallback;
}

}  // namespace

TWholeFileWriter::TWholeFileWriter(const std::string& nearPath) {
    if (!work_.CreateBeside(nearPath)) {
        Fail(LastErrorOr(ERROR_CANNOT_MAKE));
        return;
    }
    // TRUNCATE_EXISTING needs the file that CreateBeside just made, and it is opened with no
    // sharing.
    h_ = CreateFileA(work_.Path().c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h_ == INVALID_HANDLE_VALUE) Fail(LastErrorOr(ERROR_CANNOT_MAKE));
}

TWholeFileWriter::~TWholeFileWriter() {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    work_.Discard();
}

// Later failures, such as a close after a failed write, do not replace the first cause.
void TWholeFileWriter::Fail(DWORD error) {
    if (error_ == 0) error_ = error;
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
    work_.Discard();
}

bool TWholeFileWriter::Write(const void* data, size_t n) {
    if (!Good()) return false;
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        DWORD piece = static_cast<DWORD>(std::min<size_t>(n, kPieceBytes)), put = 0;
        if (!WriteFile(h_, p, piece, &put, nullptr)) {
            Fail(LastErrorOr(ERROR_WRITE_FAULT));
            return false;
        }
        // A write that takes nothing has found the disk full.
        if (put == 0) {
            // Without this check a write that takes nothing would loop forever.
            Fail(ERROR_DISK_FULL);
            return false;
        }
        p += put;
        n -= put;
        written_ += put;
    }
    return true;
}

void TWholeFileWriter::SetLastWriteTime(const FILETIME& t) {
    lastWrite_ = t;
    haveTime_ = true;
}

bool TWholeFileWriter::Complete() {
    if (!Good()) return false;
    // A second call finds the handle already closed and succeeds.
    if (h_ == INVALID_HANDLE_VALUE) return true;  // completed before
    if (!FlushFileBuffers(h_)) {
        Fail(LastErrorOr(ERROR_WRITE_FAULT));
        return false;
    }
    LARGE_INTEGER size{};
    // For example, 100000 bytes counted but 65536 on disk is a write fault.
    if (!GetFileSizeEx(h_, &size) || static_cast<uint64_t>(size.QuadPart) != written_) {
        Fail(ERROR_WRITE_FAULT);
        return false;
    }
    if (haveTime_) SetFileTime(h_, nullptr, nullptr, &lastWrite_);
    // The member is cleared first so that Fail does not close the same handle again.
    HANDLE h = h_;
    h_ = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) {
        Fail(LastErrorOr(ERROR_WRITE_FAULT));
        return false;
    }
    return true;
}

bool TWholeFileWriter::MoveTo(const std::string& target, TExisting existing) {
    // Complete must have closed the handle and the work file must still exist.
    if (!Good() || h_ != INVALID_HANDLE_VALUE || !work_.Exists()) return false;
    bool moved = existing == TExisting::Replace ? work_.MoveOnto(target) : work_.MoveToNew(target);
    if (!moved) {
        // The reason is kept; the work file stays for another name.
        DWORD e = LastErrorOr(ERROR_WRITE_FAULT);
        // Both codes become ERROR_FILE_EXISTS, so callers test only one.
        if (e == ERROR_ALREADY_EXISTS) e = ERROR_FILE_EXISTS;
        error_ = e;
        return false;
    }
    return true;
}

bool TWholeFileWriter::Finish(const std::string& target, TExisting existing) {
    if (Complete() && MoveTo(target, existing)) return true;
    work_.Discard();
    return false;
}

TWholeResult CopyFileWhole(const std::string& source, const std::string& target, TExisting existing) {
    TWholeResult r;
    HANDLE in = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) return {LastErrorOr(ERROR_OPEN_FAILED), true};
    // A target that may not be replaced is refused before a byte is copied.
    if (existing == TExisting::Keep && GetFileAttributesA(target.c_str()) != INVALID_FILE_ATTRIBUTES) {
        CloseHandle(in);
        return {ERROR_FILE_EXISTS, false};
    }
    TWholeFileWriter out(target);
    std::vector<char> piece(kPieceBytes);
    // The loop stops at the end of the source, on a read error, or when a Write has failed.
    while (out.Good()) {
        DWORD got = 0;
        if (!ReadFile(in, piece.data(), kPieceBytes, &got, nullptr)) {
            r = {LastErrorOr(ERROR_READ_FAULT), true};
            break;
        }
        if (got == 0) break;
        out.Write(piece.data(), got);
    }
    FILETIME written{};
    if (GetFileTime(in, nullptr, nullptr, &written)) out.SetLastWriteTime(written);
    CloseHandle(in);
    // The writer's destructor discards the partly written work file.
    if (!r.Ok()) return r;  // the writer removes its work file
    if (!out.Finish(target, existing)) r.error = out.Error();
    return r;
}

TWholeResult WriteFileWhole(const std::string& target, const void* data, size_t size, TExisting existing) {
    TWholeFileWriter out(target);
    // The result is ignored here because Finish fails on a failed writer and returns its first
    // error.
    out.Write(data, size);
    if (out.Finish(target, existing)) return {};
    return {out.Error(), false};
}

TWholeResult MoveFileWhole(const std::string& source, const std::string& target) {
    // On one disk a rename moves the file at once and whole.
    if (MoveFileExA(source.c_str(), target.c_str(), 0)) return {};
    const DWORD e = GetLastError();
    if (e != ERROR_NOT_SAME_DEVICE) {
        if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND) {
            // Which side was missing: a source that is there leaves the target's folder.
            if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES) return {e, true};
        }
        return {e == ERROR_ALREADY_EXISTS ? DWORD(ERROR_FILE_EXISTS) : e, false};
    }
    // Keep leaves any existing target in place. The source is deleted only after a complete copy,
    // and a failed delete is not reported.
    TWholeResult r = CopyFileWhole(source, target, TExisting::Keep);
    if (r.Ok()) DeleteFileA(source.c_str());
    return r;
}

}  // namespace vl
