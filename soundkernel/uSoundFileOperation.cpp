/*
 * Edits the open dictation's data in place through one 1 MiB buffer per thread: CopyBytes streams
 * bytes between files, MoveBytes shifts a range within one file, and ReserveRoom writes zeros
 * before the file grows. A TSoundFileOperation turns millisecond bounds into block-aligned offsets
 * when constructed; then Copy, Cut, Delete, Paste or CopyTo works on those offsets, and the
 * destructor seeks the stream back and deletes the numbered pieces. Export builds a WAVE header
 * from the file's own format bytes, writes each part into a work file beside its target, and moves
 * it onto the target only once it is whole.
 */
#include "soundkernel/uSoundFileOperation.h"

#include "soundkernel/libshared/uWorkFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vl {

namespace {

// Largest block read or written at once; every block size taken from it fits int32_t.
constexpr int64_t kMoveBlock = 1048576;

std::vector<uint8_t>& MoveBuffer() {
    // thread_local: allocated on first use in a thread and reused by every later copy or move on
    // that thread.
    thread_local std::vector<uint8_t> buf(kMoveBlock);
    return buf;
}

void ReadExactly(TFileStream& f, int64_t at, uint8_t* buf, int32_t n) {
    f.Seek(at);
    // A short read throws rather than writing stale buffer bytes.
    if (f.Read(buf, n) != n) throw EStreamError("Stream read error: " + f.FileName());
}

// n bytes of from, starting at at, written at to's position.
void CopyBytes(TFileStream& from, int64_t at, int64_t n, TFileStream& to) {
    auto& buf = MoveBuffer();
    // The write offset is kept here and sought before each block, so the seeks that ReadExactly
    // makes on from cannot change where the next block lands.
    int64_t out = to.Position();
    while (n > 0) {
        const int32_t k = static_cast<int32_t>(std::min(n, kMoveBlock));
        ReadExactly(from, at, buf.data(), k);
        to.Seek(out);
        to.WriteAll(buf.data(), k);
        at += k;
        out += k;
        n -= k;
    }
}

// Moves n bytes inside one file from offset from to offset to; the blocks go
// in the order that never overwrites bytes still to be moved.
void MoveBytes(TFileStream& f, int64_t from, int64_t to, int64_t n) {
    if (n <= 0 || from == to) return;
    auto& buf = MoveBuffer();
    // Moving down goes front to back: each write lands below bytes not yet read.
    if (to < from) {
        for (int64_t done = 0; done < n;) {
            const int32_t k = static_cast<int32_t>(std::min(n - done, kMoveBlock));
            ReadExactly(f, from + done, buf.data(), k);
            f.Seek(to + done);
            f.WriteAll(buf.data(), k);
            done += k;
        }
    } else {
        // Moving up goes back to front, so no source byte is overwritten before it is read: from 0
        // to 10 with n = 3 MiB moves the last 1 MiB first.
        for (int64_t left = n; left > 0;) {
            const int32_t k = static_cast<int32_t>(std::min(left, kMoveBlock));
            left -= k;
            ReadExactly(f, from + left, buf.data(), k);
            f.Seek(to + left);
            f.WriteAll(buf.data(), k);
        }
    }
}

// Little-endian, the byte order of RIFF sizes.
void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void Append(std::vector<uint8_t>& h, const char* id, uint32_t v) {
    h.insert(h.end(), id, id + 4);
    uint8_t b[4];
    PutLe32(b, v);
    h.insert(h.end(), b, b + 4);
}

}  // namespace

TSoundPartPaths SoundPartPathsFor(const std::string& backupPath) {
    return {ChangeFileExt(backupPath, ".CLP"), ChangeFileExt(backupPath, ".TMP")};
}

void ReserveRoom(TFileStream& f, int64_t cutBackTo, int64_t size) {
    const int64_t have = f.Size();
    // Nothing is written when the file already holds size bytes.
    if (have >= size) return;
    const int64_t keep = f.Position();
    try {
        // Zeros go out in chunks of at most 64 KiB, so a large reservation needs no large buffer.
        std::vector<uint8_t> zeros(static_cast<size_t>(std::min<int64_t>(size - have, 65536)), 0);
        f.Seek(have);
        for (int64_t left = size - have; left > 0;) {
            const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, int64_t(zeros.size())));
            f.WriteAll(zeros.data(), n);
            left -= n;
        }
        f.Flush();
    } catch (const EWriteError&) {
        // A failing cut-back is swallowed so that the original write error is the one rethrown.
        try {
            f.SetSize(cutBackTo);
        } catch (const EStreamError&) {
        }
        f.Seek(keep);
        throw;
    }
    f.Seek(keep);
}

int32_t SoundPartOffset(double ms, uint32_t avgBytesPerSec, uint16_t blockAlign, int64_t limit) {
    // Example: 22050 bytes/s at 1000.05 ms gives 22051.1 -> 22051, cut to 22050 with blockAlign 2.
    const double exact = static_cast<double>(avgBytesPerSec) * ms / 1000.0;
    if (!(exact >= 0)) return 0;  // negative and NaN
    // Capping at 4e9 keeps llround in range even for huge or infinite ms.
    const int64_t b = std::llround(std::min(exact, 4.0e9));
    // A blockAlign of 0 is treated as 1.
    const int64_t align = blockAlign ? blockAlign : 1;
    if (b < align) return 0;
    // A negative limit becomes 0, so the offset is never negative.
    return static_cast<int32_t>(std::clamp<int64_t>(b - b % align, 0, std::max<int64_t>(limit, 0)));
}

// The data is edited in place: the tail behind the part moves down over it
// (cut, delete) or up to make room for the clip (paste), so the work is in
// proportion to the bytes behind the part, not to the whole dictation.
TSoundFileOperation::TSoundFileOperation(TUAFStream& main, TSoundPartPaths paths, double startMs,
                                         double endMs)
    : main_(main), paths_(std::move(paths)) {
    // Where the caller left the stream; Remove and Paste overwrite it with the part's start.
    savedPosition_ = main_.Position();
    // The smaller of what the header claims and what the file holds past dataStart, never below 0:
    // dataSize 10000 with 8000 bytes present gives 8000.
    dataBytes_ = std::clamp<int64_t>(main_.Size() - main_.dataStart, 0, std::max(main_.dataSize, 0));
    start_ = SoundPartOffset(startMs, main_.format.avgBytesPerSec, main_.format.blockAlign, dataBytes_);
    end_ = SoundPartOffset(endMs, main_.format.avgBytesPerSec, main_.format.blockAlign, dataBytes_);
}

TSoundFileOperation::~TSoundFileOperation() {
    try {
        main_.Seek(savedPosition_);
        main_.TimeSet(main_.TimeGet());
    } catch (...) {
        // The stream reports its own errors at the next read or write.
    }
    // All three piece names are deleted, whether or not this operation made them.
    for (const char* n : {"1", "2", "3"}) DeleteFileA((paths_.tmp + n).c_str());
}

void TSoundFileOperation::Copy() {
    // An empty or reversed part leaves the old clip untouched.
    if (end_ <= start_) return;
    ReplaceClip(start_, end_ - start_);
}

// The clip may be the only copy of a part cut earlier: it goes only when the
// new one is on the disk whole.
void TSoundFileOperation::ReplaceClip(int64_t from, int64_t n) {
    const std::string piece = paths_.tmp + "2";
    // Clears a piece left by an earlier run before fmCreate.
    DeleteFileA(piece.c_str());
    {
        // The piece stream closes at the end of this block, before the rename.
        TFileStream p(piece, TFileStream::fmCreate);
        CopyBytes(main_, main_.dataStart + from, n, p);
    }
    // Until this rename succeeds the old clip stays in place; MOVEFILE_WRITE_THROUGH makes the
    // call return only once the move is flushed to disk.
    if (!MoveFileExA(piece.c_str(), paths_.clip.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw EWriteError("Cannot rename \"" + piece + "\" to \"" + paths_.clip + "\"", GetLastError());
}

int64_t TSoundFileOperation::CopyTo(TFileStream& out) {
    if (end_ <= start_) return 0;
    // Written at out's current position, e.g. right behind an export header.
    CopyBytes(main_, main_.dataStart + int64_t(start_), end_ - start_, out);
    return end_ - start_;
}

void TSoundFileOperation::Resize(int64_t dataBytes) {
    main_.SetSize(main_.dataStart + dataBytes);
    main_.dataSize = 0;
    main_.SizeFix(dataBytes);
    dataBytes_ = dataBytes;
}

void TSoundFileOperation::Remove(bool keepClip) {
    const int64_t d = main_.dataStart;
    const int64_t s = start_;
    // An end before the start removes nothing (rather than doubling the bytes between).
    const int64_t e = std::max(end_, start_);

    // The clip is written before any byte moves, so a failing clip write leaves the dictation
    // unchanged.
    if (keepClip) ReplaceClip(s, e - s);

    // The tail slides down over the part: 1000 data bytes with part [200, 300) move 700 bytes from
    // 300 to 200, and 900 remain.
    MoveBytes(main_, d + e, d + s, dataBytes_ - e);
    Resize(dataBytes_ - (e - s));
    savedPosition_ = d + s;
}

void TSoundFileOperation::Cut() { Remove(true); }

void TSoundFileOperation::Delete() {
    Remove(false);
    // Reached only when Remove did not throw; the clip is deleted after the part is gone.
    DeleteFileA(paths_.clip.c_str());
}

void TSoundFileOperation::Paste() {
    // Without a clip file the dictation and the saved position stay as they were.
    if (!FileExists(paths_.clip)) return;
    const int64_t d = main_.dataStart;
    const int64_t s = start_;
    {
        TFileStream clip(paths_.clip, TFileStream::fmOpenRead);
        const int64_t n = clip.Size();
        // Room first, written: a full disk stops the paste before any data
        // has moved (a file extended without writing holds no room).
        ReserveRoom(main_, main_.Size(), d + dataBytes_ + n);
        // Opens the gap: the bytes from s to the data end move up by n, back to front.
        MoveBytes(main_, d + s, d + s + n, dataBytes_ - s);
        main_.Seek(d + s);
        CopyBytes(clip, 0, n, main_);
        // Example: 1000 data bytes and a 300-byte clip at s = 200: 800 bytes move to 500, the clip
        // fills 200 to 500, and the data grows to 1300.
        Resize(dataBytes_ + n);
    }
    // The clip stream closed at the end of the block above, so the file can be deleted here.
    DeleteFileA(paths_.clip.c_str());
    savedPosition_ = d + s;
}

// ---------------------------------------------------------------- export

bool ReadSoundPartList(const void* descriptor, std::vector<TSoundPartExport>& parts) {
    parts.clear();
    if (!descriptor) return false;
    const auto* sa = static_cast<const uint8_t*>(descriptor);
    const uint8_t* data;
    uint32_t count;
    std::memcpy(&data, sa + 12, sizeof data);
    std::memcpy(&count, sa + 16, sizeof count);
    // An empty list is valid even with a null data pointer.
    if (count == 0) return true;
    if (!data) return false;
    // The 20-byte element layout holds only with 4-byte pointers, so other builds do not compile.
    static_assert(sizeof(void*) == 4, "command 22 elements are 20 bytes with 32-bit addresses");
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* el = data + size_t(i) * 20;
        TSoundPartExport p;
        const char* path;
        std::memcpy(&p.startMs, el, 8);
        std::memcpy(&p.endMs, el + 8, 8);
        std::memcpy(&path, el + 16, 4);
        // A null path leaves the target empty, which ExportOne refuses.
        if (path) p.target = path;
        parts.push_back(std::move(p));
    }
    return true;
}

std::vector<uint8_t> MakeWaveHeader(const uint8_t* formatBytes, int32_t formatLength, int64_t dataBytes) {
    uint16_t tag = 0, align = 0, samplesPerBlock = 0, extra = 0;
    // Each field is read only when formatLength covers it; samples per block also needs the extra
    // size to declare at least 2 bytes.
    if (formatLength >= 2) std::memcpy(&tag, formatBytes, 2);
    if (formatLength >= 14) std::memcpy(&align, formatBytes + 12, 2);
    if (formatLength >= 18) std::memcpy(&extra, formatBytes + 16, 2);
    if (formatLength >= 20 && extra >= 2) std::memcpy(&samplesPerBlock, formatBytes + 18, 2);

    const bool pcm = tag == WAVE_FORMAT_PCM;
    const uint32_t data = static_cast<uint32_t>(dataBytes);
    std::vector<uint8_t> h;
    // The RIFF size is a placeholder until the whole header is built.
    Append(h, "RIFF", 0);
    h.insert(h.end(), {'W', 'A', 'V', 'E'});
    Append(h, "fmt ", static_cast<uint32_t>(formatLength));
    h.insert(h.end(), formatBytes, formatBytes + formatLength);
    if (!pcm) {
        uint32_t fact = 0;
        // GSM 6.10 takes its count from GsmFactValue; other compressed formats use whole blocks x
        // samples per block, e.g. 4096 bytes, align 256 and 505 per block give 16 x 505 = 8080.
        if (tag == WAVE_FORMAT_GSM610) fact = static_cast<uint32_t>(GsmFactValue(dataBytes));
        else if (align && samplesPerBlock) fact = static_cast<uint32_t>(dataBytes / align * samplesPerBlock);
        Append(h, "fact", 4);
        uint8_t b[4];
        PutLe32(b, fact);
        h.insert(h.end(), b, b + 4);
    }
    Append(h, "data", data);
    // The RIFF size covers everything after its own 8 bytes: PCM with a 16-byte format chunk has a
    // 44-byte header, so 36 + data.
    PutLe32(h.data() + 4, static_cast<uint32_t>(h.size() - 8 + data));
    return h;
}

namespace {

void ExportOne(TUAFStream& main, const TSoundPartPaths& paths, const TSoundPartExport& part) {
    if (part.target.empty()) throw EStreamError("Export target missing");
    // The target is compared with the dictation and every work file, so an export never writes
    // over a file this code reads or deletes.
    for (const std::string& own : {main.filePath, paths.clip, paths.tmp + "1", paths.tmp + "2", paths.tmp + "3"}) {
        if (SameFile(part.target, own)) throw EStreamError("Export target is a file of the open dictation: " + part.target);
    }

    TWorkFile work;
    if (!work.CreateBeside(part.target)) throw EStreamError("Cannot create a file beside " + part.target);
    {
        // The part goes straight from the dictation into the new file: the
        // clip the user cut or copied stays as it was.
        TSoundFileOperation op(main, paths, part.startMs, part.endMs);
        // A reversed part gives 0 bytes and a file of header only.
        const int64_t bytes = std::max(0, op.EndByte() - op.StartByte());
        TFileStream out(work.Path(), TFileStream::fmCreate);
        auto header = MakeWaveHeader(main.formatBytes, main.formatBytesLength, bytes);
        out.WriteAll(header.data(), static_cast<int32_t>(header.size()));
        // The header already states bytes, so the copy has to match it exactly.
        if (op.CopyTo(out) != bytes) throw EStreamError("Export part changed: " + part.target);
        out.Flush();
    }
    // Only at this point is the target itself touched.
    if (!work.MoveOnto(part.target)) throw EStreamError("Cannot write " + part.target);
}

}  // namespace

int32_t ExportSoundParts(TUAFStream& main, const TSoundPartPaths& paths,
                         const std::vector<TSoundPartExport>& parts, HWND progressWnd,
                         TProgressSender& progress) {
    // Sent before the try, so it goes out even when the first part fails.
    progress.SendProgress(progressWnd, main.filePath, "0");
    const size_t count = parts.size();
    try {
        for (size_t i = 0; i < count; ++i) {
            ExportOne(main, paths, parts[i]);
            // Percent after part i + 1: with 4 parts, 25, 50, 75 and 100 go to FormatPercent.
            progress.SendProgress(progressWnd, parts[i].target, FormatPercent(100.0 * (i + 1) / count));
        }
    } catch (...) {
        // Any exception ends the export with 10: parts already written stay, later ones are
        // skipped and no closing "0" is sent.
        return 10;
    }
    // An empty list gets only the opening "0".
    if (count > 0) progress.SendProgress(progressWnd, parts.back().target, "0");
    return 0;
}

}  // namespace vl
