/*
 * Reads and writes sound files in the RIFF wave layout through a Windows file stream, converting
 * between PCM and the file's own format with ACM streams. TFileStream wraps a file handle with a
 * tracked position and typed errors, plus a test seam that limits how many bytes the disk takes.
 * TUAFStream reads the header on construction and finds the data chunk. For dictation files it
 * moves a trailing instruction part and marker block into a side file and a note until
 * CloseWriteBack puts them back. Sound goes in and out through WriteConverted and ReadConverted,
 * which open their converter on first use and keep the header's sizes in step with what landed.
 */
#include "soundkernel/libshared/uUAFRW.h"

#include "soundkernel/libshared/uAdditionsNote.h"
#include "soundkernel/libshared/uWaveFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace vl {

namespace {

// Little-endian reads of header fields, independent of the host's byte order; the top byte is
// widened before its shift so it cannot reach the sign bit of int.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Writes v in the host's byte order at offset at and leaves the position just behind it; a failed
// write throws from WriteAll.
void PutInt32At(TFileStream& f, int64_t at, int32_t v) {
    f.Seek(at);
    f.WriteAll(&v, 4);
}

// PCM WAVEFORMATEX record into a converter's format buffer.
void PutPcmFormat(uint8_t* out, uint16_t channels, uint32_t rate, uint16_t bits) {
    // Example: 1 channel, 8000 Hz, 16 bits gives nBlockAlign 2 and nAvgBytesPerSec 16000. The
    // buffer is zeroed first, so bytes past the 18-byte record read as zero when it is later read
    // as a longer format.
    WAVEFORMATEX w{};
    w.wFormatTag = WAVE_FORMAT_PCM;
    w.nChannels = channels;
    w.nSamplesPerSec = rate;
    w.wBitsPerSample = bits;
    w.nBlockAlign = static_cast<WORD>(channels * (bits / 8));
    w.nAvgBytesPerSec = rate * w.nBlockAlign;
    w.cbSize = 0;
    std::memset(out, 0, kMaxFormatBytes + 3);
    std::memcpy(out, &w, sizeof w);
}

// Block size for copies and for the data scan: 64 KiB.
constexpr int32_t kCopyBlock = 65536;

}  // namespace

// ---------------------------------------------------------------- TFileStream

void TFileStream::Open(const std::string& path, TMode mode) {
    // Reopening closes the old handle first. fmCreate makes or truncates the file, any other mode
    // needs it to exist, and only fmOpenRead opens it read-only. Other handles may read, write and
    // delete it meanwhile.
    Close();
    DWORD access = mode == fmOpenRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = mode == fmCreate ? CREATE_ALWAYS : OPEN_EXISTING;
    handle_ = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // A file that cannot be made or opened for writing says why.
        if (mode != fmOpenRead) throw EWriteError("Cannot open file \"" + path + "\"", e ? e : ERROR_WRITE_FAULT);
        // A failed read open carries no error code.
        throw EStreamError("Cannot open file \"" + path + "\"");
    }
    path_ = path;
    pos_ = 0;
}

void TFileStream::Close() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    pos_ = 0;
}

// Returns the bytes read: 0 for a non-positive count, a closed stream or a failed read, and fewer
// at the end of the file. pos_ follows what was actually read.
int32_t TFileStream::Read(void* buf, int32_t n) {
    if (n <= 0 || !IsOpen()) return 0;
    DWORD got = 0;
    if (!ReadFile(handle_, buf, static_cast<DWORD>(n), &got, nullptr)) got = 0;
    pos_ += got;
    return static_cast<int32_t>(got);
}

namespace {
// Test seam: at -1 writes go through untouched. At 0 or more it is the number of bytes the disk
// still takes, and a write that would grow the file further is cut short with g_writeRoomError.
int64_t g_writeRoom = -1;
DWORD g_writeRoomError = ERROR_DISK_FULL;
}  // namespace

void TFileStream::SetWriteRoomSeam(int64_t room, DWORD error) {
    g_writeRoom = room;
    g_writeRoomError = error;
}

int32_t TFileStream::Write(const void* buf, int32_t n) {
    // writeError_ describes only this call: 0 after a full write.
    writeError_ = 0;
    if (n <= 0) return 0;
    if (!IsOpen()) {
        writeError_ = ERROR_INVALID_HANDLE;
        return 0;
    }
    DWORD want = static_cast<DWORD>(n), seamError = 0;
    // Only growth past the current end uses room. Example: size 4096, position 4000, 200 bytes,
    // room 50: the file would grow by 104, so 146 bytes are written, the room drops to 0 and the
    // short count reports the seam's error.
    const int64_t sizeBefore = g_writeRoom >= 0 ? Size() : 0;
    if (g_writeRoom >= 0) {
        const int64_t grow = pos_ + n - sizeBefore;
        if (grow > g_writeRoom) {
            want = static_cast<DWORD>(std::max<int64_t>(0, n - (grow - g_writeRoom)));
            seamError = g_writeRoomError;
        }
    }
    DWORD put = 0;
    if (want > 0 && !WriteFile(handle_, buf, want, &put, nullptr)) {
        writeError_ = GetLastError();
        if (!writeError_) writeError_ = ERROR_WRITE_FAULT;
    }
    // Room is charged only for bytes that landed beyond the old end, whether or not the platform's
    // write failed.
    if (g_writeRoom >= 0) g_writeRoom -= std::max<int64_t>(0, pos_ + int64_t(put) - sizeBefore);
    pos_ += put;
    if (!writeError_ && put < static_cast<DWORD>(n)) {
        // A short count with no error is what a disk without room gives.
        writeError_ = seamError ? seamError : ERROR_DISK_FULL;
    }
    return static_cast<int32_t>(put);
}

// Throws EWriteError with the code Write left, so a full disk reaches the caller as
// ERROR_DISK_FULL.
void TFileStream::WriteAll(const void* buf, int32_t n) {
    if (Write(buf, n) != std::max(n, 0)) throw EWriteError("Stream write error: " + path_, writeError_);
}

// Negative positions become 0. Throws on a closed stream or a refused move; pos_ changes only on
// success.
int64_t TFileStream::Seek(int64_t pos) {
    if (pos < 0) pos = 0;
    LARGE_INTEGER li;
    li.QuadPart = pos;
    if (!IsOpen() || !SetFilePointerEx(handle_, li, nullptr, FILE_BEGIN))
        throw EStreamError("Stream seek error: " + path_);
    pos_ = pos;
    return pos_;
}

// Returns 0 both for an empty file and for one whose size cannot be read.
int64_t TFileStream::Size() const {
    LARGE_INTEGER li{};
    if (!IsOpen() || !GetFileSizeEx(handle_, &li)) return 0;
    return li.QuadPart;
}

// Truncates or extends the file to size, then returns to the old position, which may now lie past
// the end. With the seam on, growth beyond the room throws before anything changes, and shrinking
// gives room back because size - before is negative.
void TFileStream::SetSize(int64_t size) {
    int64_t keep = pos_;
    const int64_t before = Size();
    // Nothing to do: a full disk may refuse even a size it already has.
    if (size == before) return;
    if (g_writeRoom >= 0 && size - before > g_writeRoom)
        throw EWriteError("Stream size error: " + path_, g_writeRoomError);
    Seek(size);
    if (!SetEndOfFile(handle_)) {
        const DWORD e = GetLastError();
        throw EWriteError("Stream size error: " + path_, e ? e : ERROR_WRITE_FAULT);
    }
    if (g_writeRoom >= 0) g_writeRoom -= size - before;
    Seek(keep);
}

void TFileStream::Flush() {
    // The result of FlushFileBuffers is ignored, so a failed flush is not reported.
    if (IsOpen()) FlushFileBuffers(handle_);
}

// ---------------------------------------------------------------- TACMConverter

void TACMConverter::Fail(const char* fn, MMRESULT code) {
    char buf[96];
    // The code is printed as a signed number, and the text is cut to the buffer.
    std::snprintf(buf, sizeof buf, "%s raised an unknown error (code #%d)", fn, static_cast<int>(code));
    errorText = buf;  // kept for the debugger; not shown to the user
}

bool TACMConverter::Open(uint32_t bytes, bool sizeByDestination) {
    // Frees any earlier stream first, so a failed Open leaves nothing open. A realtime open is
    // tried before a non-realtime one. bytes sizes the source buffer (or the destination buffer
    // with sizeByDestination) and the codec gives the other size; a size of 0 on either side
    // counts as failure.
    Free();
    auto* sf = reinterpret_cast<LPWAVEFORMATEX>(srcFormat);
    auto* df = reinterpret_cast<LPWAVEFORMATEX>(dstFormat);
    MMRESULT r = acmStreamOpen(&stream_, nullptr, sf, df, nullptr, 0, 0, 0);
    if (r != 0) r = acmStreamOpen(&stream_, nullptr, sf, df, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME);
    if (r != 0) {
        stream_ = nullptr;
        Fail("acmStreamOpen:", r);
        return false;
    }
    DWORD other = 0;
    if (sizeByDestination) {
        dstSize = bytes;
        r = acmStreamSize(stream_, bytes, &other, ACM_STREAMSIZEF_DESTINATION);
        srcSize = other;
    } else {
        srcSize = bytes;
        r = acmStreamSize(stream_, bytes, &other, ACM_STREAMSIZEF_SOURCE);
        dstSize = other;
    }
    if (r != 0 || srcSize == 0 || dstSize == 0) {
        Fail("acmStreamSize:", r);
        Free();
        return false;
    }
    // The header points into src and dst, so these vectors must not be resized while prepared is
    // true.
    src.assign(srcSize, 0);
    dst.assign(dstSize, 0);
    header_ = {};
    header_.cbStruct = sizeof header_;
    header_.pbSrc = src.data();
    header_.cbSrcLength = srcSize;
    header_.pbDst = dst.data();
    header_.cbDstLength = dstSize;
    r = acmStreamPrepareHeader(stream_, &header_, 0);
    if (r != 0) {
        Fail("acmStreamPrepareHeader:", r);
        Free();
        return false;
    }
    prepared = true;
    return true;
}

// Converts the first srcLength bytes of src (at most srcSize) into dst and returns the bytes
// produced, or -1. With block alignment the codec may use fewer source bytes than it was given;
// lastSrcUsed says how many, so a caller can keep the rest.
int32_t TACMConverter::Convert(uint32_t srcLength) {
    if (!prepared) return -1;
    header_.cbSrcLength = std::min(srcLength, srcSize);
    header_.cbSrcLengthUsed = 0;
    header_.cbDstLengthUsed = 0;
    MMRESULT r = acmStreamConvert(stream_, &header_, ACM_STREAMCONVERTF_BLOCKALIGN);
    if (r != 0) {
        Fail("acmStreamConvert:", r);
        return -1;
    }
    lastSrcUsed = header_.cbSrcLengthUsed;
    return static_cast<int32_t>(header_.cbDstLengthUsed);
}

// Source bytes the codec needs for one destination block (nBlockAlign, or 1 when that is 0).
// Returns 0 when no stream is open or the codec refuses.
uint32_t TACMConverter::SourceBytesPerBlock() {
    auto* df = reinterpret_cast<LPWAVEFORMATEX>(dstFormat);
    DWORD srcBytes = 0;
    if (!stream_ || acmStreamSize(stream_, df->nBlockAlign ? df->nBlockAlign : 1, &srcBytes,
                                  ACM_STREAMSIZEF_DESTINATION) != 0)
        return 0;
    return srcBytes;
}

void TACMConverter::Free() {
    if (prepared) {
        // Unprepare wants the lengths the header was prepared with.
        header_.cbSrcLength = srcSize;
        header_.cbDstLength = dstSize;
        MMRESULT r = acmStreamUnprepareHeader(stream_, &header_, 0);
        if (r != 0) Fail("acmStreamUnPrepareHeader:", r);
        prepared = false;
    }
    if (stream_) {
        MMRESULT r = acmStreamClose(stream_, 0);
        if (r != 0) Fail("acmStreamClose:", r);
        stream_ = nullptr;
    }
    // The buffers are released, not just emptied, so a freed converter holds no memory.
    src.clear();
    src.shrink_to_fit();
    dst.clear();
    dst.shrink_to_fit();
}

// ---------------------------------------------------------------- helpers

std::string ChangeFileExt(const std::string& path, const char* ext) {
    // Example: in "C:\rec.d\take" the last dot lies before the last separator, so ext is appended;
    // "take.UAF" becomes "take" followed by ext. ext carries its own dot.
    size_t slash = path.find_last_of("\\/:");
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

bool HasExtension(const std::string& path, const char* ext) {
    size_t n = std::strlen(ext);
    // Compares the last strlen(ext) characters without regard to case, so ext must include the dot
    // or a name that merely ends in those letters would match.
    return path.size() >= n && lstrcmpiA(path.c_str() + path.size() - n, ext) == 0;
}

bool FileExists(const std::string& path) {
    DWORD a = GetFileAttributesA(path.c_str());
    // A directory of that name does not count.
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// ---------------------------------------------------------------- TUAFStream

TUAFStream::TUAFStream(const std::string& path, TMode mode, IUAFHost* host, TUAFOptions options)
    : TFileStream(path, mode), filePath(path), host_(host), options_(options) {
    // The host learns of the stream before the header is read. A throwing constructor runs no
    // destructor, so the catch tells the host the stream is gone before rethrowing.
    if (host_) host_->StreamCreated(*this);
    try {
        ReadHeader();
    } catch (...) {
        if (host_) host_->StreamFreed(*this);
        throw;
    }
}

TUAFStream::~TUAFStream() {
    if (host_) host_->StreamFreed(*this);
    // Also releases the take file, if one is open.
    FreeInsertStream();
}

void TUAFStream::ReadHeader() {
    uint8_t h[36];
    // valid is set only at the end of a complete read, so a file shorter than the 36 header bytes,
    // or any early return below, never sets it.
    if (Read(h, 36) < 36) return;
    const int64_t fileSize = Size();

    // The format chunk as a whole: both converters start from it.
    uint32_t n = Le32(h + 16);
    // n is the format chunk's size at offset 16. Only up to kMaxFormatBytes of the chunk are kept,
    // but the chunk walk below starts behind the whole chunk, at 20 + n.
    formatBytesLength = static_cast<int32_t>(std::min<uint32_t>(n, kMaxFormatBytes));
    Seek(20);
    std::memset(formatBytes, 0, sizeof formatBytes);
    Read(formatBytes, formatBytesLength);

    // Chunk walk; every size is checked against the file before it is trusted.
    bool found = false;
    int64_t at = 20 + int64_t(n);
    // Walks chunk by chunk while a full 8-byte chunk header still fits. The content position of a
    // fact chunk is kept for WriteSizes, and the walk stops at the first data chunk.
    while (at + 8 <= fileSize) {
        uint8_t ch[8];
        Seek(at);
        if (Read(ch, 8) < 8) break;
        if (std::memcmp(ch, "fact", 4) == 0) factPosition = static_cast<int32_t>(at + 8);
        if (std::memcmp(ch, "data", 4) == 0) {
            dataSize = static_cast<int32_t>(Le32(ch + 4));
            dataStart = static_cast<int32_t>(at + 8);
            found = true;
            break;
        }
        at += 8 + int64_t(Le32(ch + 4));
    }
    // When the walk finds no data chunk, the file is searched byte by byte instead.
    if (!found && !FindDataByScan()) return;

    // A format no codec or device could take is no sound file: the file stays
    // as it is, nothing of it reaches a conversion stream or a wave device.
    if (n < 16 || !IsReadableWaveFormat(formatBytes, formatBytesLength)) return;
    // These fields come from the fixed 36 header bytes, which assume the format record starts at
    // offset 20.
    format.formatTag = Le16(h + 20);
    format.channels = Le16(h + 22);
    format.samplesPerSec = Le32(h + 24);
    format.avgBytesPerSec = Le32(h + 28);
    format.blockAlign = Le16(h + 32);
    format.bitsPerSample = Le16(h + 34);

    // The size from the header is passed through SoundDataBytes, which reads the file through the
    // lambda; its result replaces dataSize.
    dataSize = static_cast<int32_t>(SoundDataBytes(
        [this](int64_t at, uint8_t* buf, int32_t count) {
            Seek(at);
            return Read(buf, count);
        },
        fileSize, dataStart, dataSize));

    // Dictation files lose their trailing part and marker block here, before any sound is read or
    // written.
    if (options_.dictationFile) CutAdditions();
    // Readers start at the first sound byte, and both converters are opened again on first use.
    Seek(dataStart);
    valid = true;
    converterFailed = false;
    readOpened_ = writeOpened_ = writeFailed_ = false;
}

// Finds the first bytes "data" anywhere in the file, reading kCopyBlock bytes at a time. The last
// three bytes of each block move to the front, so a tag split across two reads is still found: if
// a block ends in "dat", the next read lands behind them. base is the file offset of buf[0], and
// the buffer's 3 extra bytes hold the carry.
bool TUAFStream::FindDataByScan() {
    std::vector<uint8_t> buf(kCopyBlock + 3);
    int64_t base = 0;
    int32_t carry = 0;
    Seek(0);
    for (;;) {
        int32_t got = Read(buf.data() + carry, kCopyBlock);
        if (got <= 0) return false;
        int32_t have = carry + got;
        for (int32_t i = 0; i + 4 <= have; ++i) {
            if (std::memcmp(buf.data() + i, "data", 4) == 0) {
                int64_t sizeAt = base + i + 4;
                uint8_t s[4];
                Seek(sizeAt);
                if (Read(s, 4) < 4) return false;
                dataSize = static_cast<int32_t>(Le32(s));
                dataStart = static_cast<int32_t>(sizeAt + 4);
                return true;
            }
        }
        carry = std::min<int32_t>(3, have);
        std::memmove(buf.data(), buf.data() + have - carry, carry);
        base += have - carry;
    }
}

namespace {

// The bytes of f from its position on: count of them (fewer at the end of
// the file) into a new file at path, flushed; their checksum into sum.
int64_t CopyOut(TFileStream& f, int64_t count, const std::string& path, uint32_t& sum) {
    // fmCreate truncates any file already at path. A read that returns nothing ends the copy
    // early, and the caller gets the count actually copied.
    TFileStream out(path, TFileStream::fmCreate);
    std::vector<uint8_t> buf(kCopyBlock);
    int64_t copied = 0;
    sum = 0;
    while (copied < count) {
        int32_t got = f.Read(buf.data(), static_cast<int32_t>(std::min<int64_t>(count - copied, kCopyBlock)));
        if (got <= 0) break;
        out.WriteAll(buf.data(), got);
        sum = PartSum(buf.data(), static_cast<size_t>(got), sum);
        copied += got;
    }
    out.Flush();
    return copied;
}

bool AllZero(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

}  // namespace

// Behind the sound a dictation may hold a RIFF instruction part and then a marker block: kMarkerId
// followed by kMarkerCount entries of 8 bytes. While the file is open these live in the .VFG side
// file and the .VFM note. ChooseAdditions picks which copy of each counts, and the file is then
// cut at the end of its sound.
void TUAFStream::CutAdditions() {
    const int64_t end = int64_t(dataStart) + dataSize;
    const int64_t fileSize = Size();
    const bool sideFile = HasExtension(filePath, ".VFG");
    instructionPath.clear();
    notePath.clear();
    notePart_ = {};
    noteOnDisk_ = false;
    if (sideFile) {
        // The instruction part's own file: no part in it, and no marker
        // block (reading one would wipe the main dictation's markers).
        if (fileSize > end) SetSize(end);
        return;
    }
    // Only the kernel keeps a note: it holds the markers.
    uint8_t* table = host_ ? host_->MarkerTable() : nullptr;
    const std::string side = ChangeFileExt(filePath, ".VFG");

    TAdditionsFound found;
    int64_t claimed = 0;
    uint8_t h[8];
    Seek(end);
    // The part counts as whole only when its RIFF size plus its 8-byte header fits before the end
    // of the file. Example: 8000 bytes claimed with 6000 behind the sound means the part is in the
    // file but cut.
    if (Read(h, 8) == 8 && std::memcmp(h, "RIFF", 4) == 0) {
        found.partInFile = true;
        claimed = int64_t(Le32(h + 4)) + 8;
        found.partWholeInFile = claimed <= fileSize - end;
    }
    if (table) {
        const std::string note = ChangeFileExt(filePath, ".VFM");
        found.noteValid = ReadNote(note, found.note, &noteOnDisk_);
        // The side file is checked only when the file's own part is missing or cut, and it must
        // match the note in both length and checksum.
        if (found.noteValid && found.note.partBytes > 0 && !found.partWholeInFile) {
            uint32_t bytes = 0, sum = 0;
            found.sideFileMatchesNote = FilePartSum(side, bytes, sum) && bytes == found.note.partBytes &&
                                        sum == found.note.partSum;
        }
    }
    // This first choice settles where the part comes from; the markers are chosen again below,
    // once it is known where they would sit in the file.
    TAdditionsChoice choice = ChooseAdditions(found);
    int64_t partBytes = 0;  // of the file, behind the data
    if (choice.part == TPartSource::File) {
        partBytes = claimed;
        Seek(end);
        uint32_t sum = 0;
        // A cut part copies only what is there, while partBytes still holds the claimed size.
        const int64_t copied = CopyOut(*this, std::min(claimed, fileSize - end), side, sum);
        instructionPath = side;
        notePart_ = TNotePart{static_cast<uint32_t>(copied), sum};
        found.filePartBytes = notePart_.bytes;
        found.filePartSum = sum;
    } else if (choice.part == TPartSource::SideFile) {
        instructionPath = side;
        notePart_ = TNotePart{found.note.partBytes, found.note.partSum};
    }
    // The marker block's place is known only when the file holds no part or a whole one, so
    // markers are not looked for behind a cut part.
    if (!found.partInFile || found.partWholeInFile) {
        Seek(end + partBytes);
        found.markersInFile = Read(h, 8) == 8 && std::memcmp(h, kMarkerId, 8) == 0;
    }
    choice = ChooseAdditions(found);

    if (table) {
        std::memset(table, 0, kMarkerTableBytes);
        // The table is cleared first: with neither source it stays all zero, and a marker block
        // cut short leaves its missing entries zero.
        if (choice.markers == TMarkerSource::File) {
            Seek(end + partBytes + 8);
            for (int i = 0; i < kMarkerCount; ++i)
                if (Read(table + i * 8, 8) < 8) break;
        } else if (choice.markers == TMarkerSource::Note) {
            std::memcpy(table, found.note.markers, kMarkerTableBytes);
        }
        // The note is on disk before the cut: from then on the file alone no
        // longer holds its part and markers. The open stops short of the cut
        // when it cannot be written.
        notePath = ChangeFileExt(filePath, ".VFM");
        if (!KeepNote()) throw EWriteError("Cannot keep the instruction part and markers of " + filePath, ERROR_DISK_FULL);
    }
    // The file is cut even without a marker table; then no note is written, and the part survives
    // only if it was copied into the side file.
    if (fileSize > end) SetSize(end);
}

bool TUAFStream::KeepNote() {
    // Returns whether the note on disk now matches the stream's part and markers. It is false
    // without a note path or a host.
    if (notePath.empty() || !host_) return false;
    // Nothing to keep, no note: a dictation without part and markers leaves
    // nothing beside it.
    if (notePart_.bytes == 0 && AllZero(host_->MarkerTable(), kMarkerTableBytes)) {
        if (!noteOnDisk_) return true;
        DeleteFileA(notePath.c_str());
        noteOnDisk_ = FileExists(notePath);
        return !noteOnDisk_;
    }
    TAdditionsNote note;
    note.partBytes = notePart_.bytes;
    note.partSum = notePart_.sum;
    std::memcpy(note.markers, host_->MarkerTable(), kMarkerTableBytes);
    noteOnDisk_ = true;  // also a note begun and not finished
    return WriteNote(notePath, note);
}

void TUAFStream::NotePart(bool recorded) {
    // Called after recording into the instruction part: the part's length and checksum are taken
    // from the side file as it now is. Without a recording, or when the side file cannot be
    // summed, the part counts as empty. The note is then rewritten, and its result is ignored.
    notePart_ = {};
    if (recorded && !instructionPath.empty()) {
        uint32_t bytes = 0, sum = 0;
        if (FilePartSum(instructionPath, bytes, sum)) notePart_ = TNotePart{bytes, sum};
    }
    KeepNote();
}

void TUAFStream::CloseWriteBack() {
    // Puts the side file's part and the marker block back behind the sound, then deletes the side
    // file and the note. Runs only for valid dictation files that are not side files themselves.
    if (!valid || !options_.dictationFile || HasExtension(filePath, ".VFG")) return;
    const int64_t end = int64_t(dataStart) + dataSize;
    const bool part = !instructionPath.empty() && FileExists(instructionPath);
    int64_t partBytes = 0;
    try {
        if (part) {
            TFileStream from(instructionPath, fmOpenRead);
            Seek(end);
            std::vector<uint8_t> buf(kCopyBlock);
            for (;;) {
                int32_t got = from.Read(buf.data(), kCopyBlock);
                if (got <= 0) break;
                WriteAll(buf.data(), got);
                partBytes += got;
            }
        }
        Seek(end + partBytes);
        uint8_t h[8];
        int32_t got = Read(h, 8);
        // If a marker id already sits here, the read has moved past it and the table overwrites
        // the old one. Otherwise the position goes back and a new id is written first.
        if (got < 8 || std::memcmp(h, kMarkerId, 8) != 0) {
            Seek(end + partBytes);
            WriteAll(kMarkerId, 8);
        }
        // Without a host table a block of zeros is written, so the file still ends with a full
        // marker block.
        uint8_t zeros[kMarkerTableBytes] = {};
        const uint8_t* table = host_ ? host_->MarkerTable() : nullptr;
        WriteAll(table ? table : zeros, kMarkerTableBytes);
        Flush();
    } catch (const EStreamError&) {
        // A dictation without part and markers loses nothing without its
        // block of zero markers: it ends with its sound, as a file without
        // a marker block is read.
        const bool nothingToKeep = !part && (!host_ || AllZero(host_->MarkerTable(), kMarkerTableBytes));
        // Anything else that could not be written back stays where it is
        // kept while the file is open: the part in its side file, the
        // markers in the note. The file ends with its sound again, and the
        // next open takes them from there. Without a note, a part that
        // landed whole stays in it.
        const bool kept = !nothingToKeep && KeepNote();
        try {
            SetSize(kept || !part ? end : end + partBytes);
            Flush();
        } catch (const EStreamError&) {
        }
        if (!nothingToKeep) throw;
    }
    // Reached after a full write-back, or when there was nothing to keep.
    if (part) DeleteFileA(instructionPath.c_str());
    if (!notePath.empty() && noteOnDisk_) DeleteFileA(notePath.c_str());
    noteOnDisk_ = false;
}

void TUAFStream::SetReadFormats() {
    // The read source is the file's own format record and the target is 16-bit PCM with the file's
    // channels and rate. cbSize is clamped to the extra bytes held behind the 18-byte record: a
    // 20-byte record claiming 32 extra bytes keeps 2, and a 16-byte record leaves the zeroed field
    // at 0.
    std::memset(readConverter.srcFormat, 0, sizeof readConverter.srcFormat);
    std::memcpy(readConverter.srcFormat, formatBytes, formatBytesLength);
    auto* w = reinterpret_cast<WAVEFORMATEX*>(readConverter.srcFormat);
    int extra = std::max(0, formatBytesLength - 18);
    if (w->cbSize > extra) w->cbSize = static_cast<WORD>(extra);
    PutPcmFormat(readConverter.dstFormat, format.channels, format.samplesPerSec, 16);
}

void TUAFStream::SetWriteFormats() {
    // The PCM source is the format given to SetWriteSourceFormat, or mono 16 bit at the file's
    // rate. The target is the file's own format record, with cbSize clamped as in SetReadFormats.
    if (haveWriteSource_)
        PutPcmFormat(writeConverter.srcFormat, writeSource_.channels, writeSource_.samplesPerSec,
                     writeSource_.bitsPerSample);
    else
        PutPcmFormat(writeConverter.srcFormat, 1, format.samplesPerSec, 16);
    std::memset(writeConverter.dstFormat, 0, sizeof writeConverter.dstFormat);
    std::memcpy(writeConverter.dstFormat, formatBytes, formatBytesLength);
    auto* w = reinterpret_cast<WAVEFORMATEX*>(writeConverter.dstFormat);
    int extra = std::max(0, formatBytesLength - 18);
    if (w->cbSize > extra) w->cbSize = static_cast<WORD>(extra);
}

void TUAFStream::FlushWriteTail() {
    // Converts what carrying held back at the end of a recording. The tail is padded with zeros to
    // whole source blocks (unit 640 with 100 bytes left converts 640 bytes), and carrying is
    // switched off for this one call so the tail is not held back again.
    if (writeTail_.empty()) return;
    std::vector<uint8_t> last;
    last.swap(writeTail_);
    const uint32_t unit = writeConverter.SourceBytesPerBlock();
    if (unit) last.resize((last.size() + unit - 1) / unit * unit, 0);
    const bool carry = options_.carryWriteTail;
    options_.carryWriteTail = false;
    WriteConverted(last.data(), static_cast<uint32_t>(last.size()));
    options_.carryWriteTail = carry;
}

void TUAFStream::SetWriteSourceFormat(const TWaveFormat& pcm) {
    // Takes effect only before the first WriteConverted, which opens the write converter once;
    // BlockSize also reads it.
    writeSource_ = pcm;
    haveWriteSource_ = true;
}

bool TUAFStream::OpenReadConverter(uint32_t pcmBytes) {
    // A PCM file is read without a codec unless pcmReadThroughAcm asks for one; then a plain
    // buffer of pcmBytes stands in for the converter's source.
    if (format.formatTag == WAVE_FORMAT_PCM && !options_.pcmReadThroughAcm) {
        plainRead_.assign(pcmBytes, 0);
        return true;
    }
    SetReadFormats();
    return readConverter.Setup(pcmBytes);
}

bool TUAFStream::OpenWriteConverter(uint32_t pcmBytes) {
    // No converter is used when the file is PCM and the source is either unset or has the same
    // channels, rate and bits; the bytes then go to the file as they come.
    if (format.formatTag == WAVE_FORMAT_PCM && !haveWriteSource_) return true;
    if (format.formatTag == WAVE_FORMAT_PCM && writeSource_.channels == format.channels &&
        writeSource_.samplesPerSec == format.samplesPerSec &&
        writeSource_.bitsPerSample == format.bitsPerSample)
        return true;
    SetWriteFormats();
    return writeConverter.Setup(pcmBytes);
}

int32_t TUAFStream::ReadConverted(uint8_t*& block, uint32_t pcmBytes) {
    block = nullptr;
    // The converter is opened once per header read. A failure is remembered in converterFailed,
    // and every later call returns 0 because neither the plain buffer nor the converter is ready.
    if (!readOpened_) {
        readOpened_ = true;
        if (!OpenReadConverter(pcmBytes)) {
            converterFailed = true;
            return 0;
        }
    }
    const bool plain = !readConverter.prepared;
    if (plain && plainRead_.empty()) return 0;  // the converter could not be opened
    std::vector<uint8_t>& src = plain ? plainRead_ : readConverter.src;
    std::fill(src.begin(), src.end(), 0);
    const int64_t end = int64_t(dataStart) + dataSize;
    const int64_t pos = Position();
    const int64_t want = static_cast<int64_t>(src.size());
    int32_t n;
    // Reads stop at the end of the sound even when the file goes on. Example: position 990, end
    // 1000 and a 4096-byte buffer read 10 bytes.
    if (pos + want > end) {
        n = pos < end ? Read(src.data(), static_cast<int32_t>(end - pos)) : 0;
    } else {
        n = Read(src.data(), static_cast<int32_t>(want));
        // A read of nothing before the end of the file is reported to the host; the code 3 is
        // passed as it stands.
        if (n == 0 && pos != Size() && host_) host_->SetLastResult(3);
    }
    if (n <= 0) return 0;
    if (plain) {
        block = src.data();
        return n;
    }
    int32_t produced = readConverter.Convert(static_cast<uint32_t>(n));
    if (produced <= 0) return 0;
    // block points into the converter's buffer and stays valid only until the next call.
    block = readConverter.dst.data();
    return produced;
}

void TUAFStream::WriteConverted(const void* pcm, uint32_t bytes) {
    // As with reading, the converter is opened once, sized by the first call's byte count; after a
    // failure every later write is dropped.
    if (!writeOpened_) {
        writeOpened_ = true;
        if (!OpenWriteConverter(bytes)) converterFailed = writeFailed_ = true;
    }
    if (writeFailed_ || bytes == 0) return;

    // Converted bytes for the file, block by block of the converter's size.
    std::vector<uint8_t> out;
    const uint8_t* data = static_cast<const uint8_t*>(pcm);
    int32_t outBytes;
    if (!writeConverter.prepared) {
        outBytes = static_cast<int32_t>(bytes);
    } else {
        std::vector<uint8_t> joined;
        // A tail held back by the last call goes first, so the codec sees the sound without a gap.
        if (options_.carryWriteTail && !writeTail_.empty()) {
            joined.swap(writeTail_);
            joined.insert(joined.end(), data, data + bytes);
            data = joined.data();
            bytes = static_cast<uint32_t>(joined.size());
        }
        // Feeds the codec at most srcSize bytes at a time. With carrying on, bytes the codec left
        // unused are fed again, or kept as the tail when it used none. Without carrying, whatever
        // the codec left of a chunk is not fed again.
        for (uint32_t done = 0; done < bytes;) {
            uint32_t part = std::min(bytes - done, writeConverter.srcSize);
            std::memcpy(writeConverter.src.data(), data + done, part);
            int32_t produced = writeConverter.Convert(part);
            if (produced < 0) return;
            out.insert(out.end(), writeConverter.dst.begin(), writeConverter.dst.begin() + produced);
            if (options_.carryWriteTail && writeConverter.lastSrcUsed < part) {
                if (writeConverter.lastSrcUsed == 0) {
                    writeTail_.assign(data + done, data + bytes);  // less than a block left
                    break;
                }
                done += writeConverter.lastSrcUsed;
                continue;
            }
            done += part;
        }
        data = out.data();
        outBytes = static_cast<int32_t>(out.size());
    }
    if (outBytes <= 0) return;

    if (!insertMode) {
        const int64_t end = int64_t(dataStart) + dataSize;
        const int64_t at = Position();
        // Example: end 1000, position 1000 and 65 bytes: the sizes grow to an end of 1065 before
        // the sound is written.
        const int64_t newEnd = at + outBytes;
        DWORD error = 0;
        int32_t landed = 0;
        // Sizes before sound: a process killed between the two writes leaves a
        // data size that the next open clamps to what arrived. The other order
        // would leave recorded sound behind the data size, and the next open
        // cuts the file there.
        try {
            if (newEnd > end) WriteSizes(std::max(Size(), newEnd), newEnd - end);
        } catch (const EWriteError& e) {
            error = e.error;
        }
        if (!error) {
            Seek(at);
            landed = Write(data, outBytes);
            if (landed != outBytes) error = LastWriteError();
        }
        if (error) {
            KeepLandedSound(end, at, landed);
            throw EWriteError("Stream write error: " + filePath, error);
        }
        if (options_.flushEachWrite) Flush();
        return;
    }
    // While the host pauses input, nothing is added to the take.
    if (host_ && host_->InputPaused()) return;
    try {
        if (!insertStream) {
            // The take starts with the stream position it is to be inserted at.
            insertPath = ChangeFileExt(filePath, ".INT");
            DeleteFileA(insertPath.c_str());
            OpenInsertStream(fmCreate);
            // The take file's first 4 bytes hold the stream position as a 32-bit value; the sound
            // follows, appended and flushed on each call.
            int32_t at = static_cast<int32_t>(Position());
            insertStream->WriteAll(&at, 4);
        }
        insertStream->Seek(insertStream->Size());
        insertStream->WriteAll(data, outBytes);
        insertStream->Flush();
    } catch (const EStreamError&) {
        KeepWholeTake();
        throw;
    }
}

void TUAFStream::KeepLandedSound(int64_t oldEnd, int64_t at, int64_t landed) {
    // What landed of the block counts in whole blocks of the format: a part
    // of a block is no sound a reader can decode. What was there before stays.
    const int64_t align = format.blockAlign ? format.blockAlign : 1;
    // Example: old end 1000, writing at 1000, blockAlign 65, 100 bytes landed: the sound ends at
    // 1065, and the 35 bytes of a partial block are cut. WriteSizes gets the difference from the
    // current dataSize, which may already include growth written before the failed write, so that
    // difference can be negative.
    const int64_t soundEnd = std::max(oldEnd, at + landed - landed % align);
    try {
        if (Size() > soundEnd) SetSize(soundEnd);
        WriteSizes(soundEnd, soundEnd - dataStart - dataSize);
        Flush();
    } catch (const EStreamError&) {
        // A disk that takes no write at all keeps the header it has; the
        // stream still knows the sound it holds.
        dataSize = static_cast<int32_t>(soundEnd - dataStart);
    }
    Seek(soundEnd);
}

void TUAFStream::KeepWholeTake() {
    // A take file holds its position and whole blocks, or it goes: without
    // its position it is nothing to merge.
    if (insertStream) {
        const int64_t align = format.blockAlign ? format.blockAlign : 1;
        // Example: a 154-byte take with blockAlign 65 keeps 130 of its 150 sound bytes and is cut
        // to 134. A take of 4 bytes or fewer holds no whole block and is deleted, as is one whose
        // cut fails.
        const int64_t whole = 4 + (insertStream->Size() - 4) / align * align;
        if (whole > 4) {
            try {
                insertStream->SetSize(whole);
                insertStream->Flush();
                return;
            } catch (const EStreamError&) {
            }
        }
        FreeInsertStream();
    }
    if (!insertPath.empty()) DeleteFileA(insertPath.c_str());
}

void TUAFStream::OpenInsertStream(TMode mode) {
    if (insertPath.empty()) insertPath = ChangeFileExt(filePath, ".INT");
    // A take stream already open is released and replaced.
    insertStream = std::make_unique<TFileStream>(insertPath, mode);
}

void TUAFStream::FreeInsertStream() { insertStream.reset(); }

// Milliseconds from the start of the sound: 0 before it, and the full length past its end.
// Example: 3250 bytes in at 1625 bytes a second give 2000 ms.
double TUAFStream::TimeGet() const {
    const int64_t end = int64_t(dataStart) + dataSize;
    const int64_t pos = Position();
    int64_t x = pos >= end ? dataSize : pos - dataStart;
    if (x < 0) x = 0;
    if (format.avgBytesPerSec == 0) return 0;
    return double(x) / format.avgBytesPerSec * 1000.0;
}

void TUAFStream::TimeSet(double ms) {
    // ms becomes a byte offset rounded down to whole blocks and clamped to the end of the sound;
    // less than one block goes to the start. Example: 1625 bytes a second, 1000 ms and blockAlign
    // 65 give 1625 bytes in. The host's clock is set from the position reached, not from ms.
    const int64_t b = std::llround(double(format.avgBytesPerSec) * ms / 1000.0);
    const int64_t align = format.blockAlign ? format.blockAlign : 1;
    if (b < align) {
        Seek(dataStart);
    } else {
        int64_t p = dataStart + b - (b % align);
        Seek(std::min(p, int64_t(dataStart) + dataSize));
    }
    if (host_) {
        double clock = format.avgBytesPerSec ? double(Position() - dataStart) / format.avgBytesPerSec * 1000.0 : 0;
        host_->SetPositionClock(clock);
    }
}

// Rewrites the sizes for the file's current length and grows the data size by grow.
void TUAFStream::SizeFix(int64_t grow) { WriteSizes(Size(), grow); }

// Rewrites the RIFF size at offset 4, the data size just before the sound and, when there is a
// fact chunk and its rule is known, the fact value; the position is restored afterwards. dataSize
// changes in memory before it is written, so a throw from that write leaves it ahead of the file.
void TUAFStream::WriteSizes(int64_t fileSize, int64_t grow) {
    const int64_t keep = Position();
    PutInt32At(*this, 4, static_cast<int32_t>(fileSize - 8));
    dataSize = static_cast<int32_t>(dataSize + grow);
    PutInt32At(*this, dataStart - 4, dataSize);
    if (factPosition != 0) {
        int64_t fact = -1;
        if (options_.factRule == TFactRule::Always320Per65 || format.formatTag == WAVE_FORMAT_GSM610) {
            fact = GsmFactValue(dataSize);
        } else if (format.formatTag == WAVE_FORMAT_IMA_ADPCM && format.blockAlign && format.bitsPerSample) {
            const double ch = format.channels ? format.channels : 1;
            // Samples per IMA ADPCM block. Example: mono, blockAlign 256, 4 bits gives 249 * 8 / 4
            // + 7 = 505 samples, so 2560 data bytes give a fact of 5050.
            const int64_t spb = std::llround((format.blockAlign - 7 * ch) * 8 / (format.bitsPerSample * ch) + 2 + 5);
            fact = spb * dataSize / format.blockAlign;
        }
        if (fact >= 0) PutInt32At(*this, factPosition, static_cast<int32_t>(fact));
    }
    Seek(keep);
}

// Estimates how many PCM bytes pcmBytes become after a trip through the file's format: PCM to the
// file format, then back to 16-bit PCM, each step sized by a short-lived ACM stream. It rewrites
// both converters' format buffers, and returns pcmBytes when either stream cannot be opened or
// sized.
uint32_t TUAFStream::BlockSize(uint32_t pcmBytes) {
    SetWriteFormats();
    HACMSTREAM s = nullptr;
    DWORD compressed = 0, pcm = 0;
    auto sizeOf = [&](uint8_t* from, uint8_t* to, DWORD in, DWORD& out) {
        auto* f = reinterpret_cast<LPWAVEFORMATEX>(from);
        auto* t = reinterpret_cast<LPWAVEFORMATEX>(to);
        if (acmStreamOpen(&s, nullptr, f, t, nullptr, 0, 0, 0) != 0 &&
            acmStreamOpen(&s, nullptr, f, t, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0)
            return false;
        bool ok = acmStreamSize(s, in, &out, ACM_STREAMSIZEF_SOURCE) == 0;
        acmStreamClose(s, 0);
        return ok;
    };
    if (!sizeOf(writeConverter.srcFormat, writeConverter.dstFormat, pcmBytes, compressed)) return pcmBytes;
    SetReadFormats();
    if (!sizeOf(readConverter.srcFormat, readConverter.dstFormat, compressed, pcm) || pcm == 0) return pcmBytes;
    return pcm;
}

}  // namespace vl
