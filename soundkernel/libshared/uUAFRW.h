// The dictation file and its stream: a RIFF WAVE file read and written
// through the Audio Compression Manager.
//
// One source serves two libraries. The sound kernel opens a dictation with
// the kernel file rules (instruction part cut out into a ".VFG" side file,
// marker block read into the kernel's table, both kept in the ".VFM" note
// beside the file, file cut back to header plus data) and gives the stream
// a host for the position clock, the wave timer, the marker table, the input
// pause and the last result. The converter opens plain WAVE files: no cut,
// no markers, no host, PCM read through ACM too.
#pragma once

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vl {

class EStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write that did not land whole; error is the platform's reason
// (ERROR_DISK_FULL, ERROR_WRITE_PROTECT, ERROR_ACCESS_DENIED, ...).
class EWriteError : public EStreamError {
public:
    EWriteError(const std::string& what, DWORD code) : EStreamError(what), error(code) {}
    DWORD error;
};

// A plain binary file over a Win32 handle with a tracked position.
class TFileStream {
public:
    enum TMode { fmOpenRead, fmOpenReadWrite, fmCreate };

    TFileStream() = default;
    // Throws EStreamError when the file cannot be opened or created.
    TFileStream(const std::string& path, TMode mode) { Open(path, mode); }
    virtual ~TFileStream() { Close(); }
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    void Open(const std::string& path, TMode mode);
    void Close();
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }

    // Bytes actually read or written (a short count at the end of the file).
    // A write that falls short keeps its reason for LastWriteError().
    int32_t Read(void* buf, int32_t n);
    int32_t Write(const void* buf, int32_t n);
    // Throws EWriteError when fewer than n bytes could be written.
    void WriteAll(const void* buf, int32_t n);
    // Why the last write fell short (0 when it did not).
    DWORD LastWriteError() const { return writeError_; }

    // Tests: the room left on the disk of every file stream. A write that
    // would grow its file by more lands only up to the room and fails with
    // error, as on a full disk. A negative room ends the seam.
    static void SetWriteRoomSeam(int64_t room, DWORD error = ERROR_DISK_FULL);
    int64_t Seek(int64_t pos);
    int64_t Position() const { return pos_; }
    int64_t Size() const;
    // Cuts or extends the file; the position stays where it was.
    void SetSize(int64_t size);
    void Flush();
    const std::string& FileName() const { return path_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    int64_t pos_ = 0;
    std::string path_;
    DWORD writeError_ = 0;
};

// The six WAVE format fields the stream copies from the header.
struct TWaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

constexpr int kMaxFormatBytes = 129;
constexpr int kMarkerCount = 100;
constexpr int kMarkerTableBytes = kMarkerCount * 8;
inline constexpr char kMarkerId[9] = "MARKER  ";

// One ACM conversion stream with its header and buffers. The subclasses
// give the direction: what the buffer size B means.
class TACMConverter {
public:
    TACMConverter() = default;
    virtual ~TACMConverter() { Free(); }
    TACMConverter(const TACMConverter&) = delete;
    TACMConverter& operator=(const TACMConverter&) = delete;

    // Opens, sizes, allocates and prepares for B bytes; false on any failure
    // (buffers freed, the error text kept).
    virtual bool Setup(uint32_t bytes) = 0;
    // Converts srcLength bytes of the source buffer (block aligned); returns
    // the bytes produced in the destination buffer, or -1 on failure.
    int32_t Convert(uint32_t srcLength);
    void Free();
    // Source bytes that make one whole destination block (0 when unknown).
    uint32_t SourceBytesPerBlock();

    // Format records: a WAVEFORMATEX with its extra bytes.
    uint8_t srcFormat[kMaxFormatBytes + 3] = {};
    uint8_t dstFormat[kMaxFormatBytes + 3] = {};
    std::vector<uint8_t> src, dst;
    uint32_t srcSize = 0, dstSize = 0;
    bool prepared = false;
    std::string errorText;
    uint32_t lastSrcUsed = 0;  // source bytes the last Convert consumed

protected:
    bool Open(uint32_t bytes, bool sizeByDestination);
    void Fail(const char* fn, MMRESULT code);

    HACMSTREAM stream_ = nullptr;
    ACMSTREAMHEADER header_{};
};

// Compressed (the file's format) to PCM: B is the PCM size wanted per read.
class TXToPCMConverter : public TACMConverter {
public:
    bool Setup(uint32_t bytes) override { return Open(bytes, true); }
};

// PCM to compressed: B is the PCM size given per write.
class TPCMToXConverter : public TACMConverter {
public:
    bool Setup(uint32_t bytes) override { return Open(bytes, false); }
};

class TUAFStream;

// What the sound kernel gives its streams; the converter passes none.
class IUAFHost {
public:
    virtual ~IUAFHost() = default;
    // The stream was opened / is being freed (the kernel's wave timer follows these).
    virtual void StreamCreated(TUAFStream&) {}
    virtual void StreamFreed(TUAFStream&) {}
    // Position clock := ms, and the timer's accumulated milliseconds cleared.
    virtual void SetPositionClock(double ms) {}
    // 800 bytes: 100 opaque marker entries of 8 bytes.
    virtual uint8_t* MarkerTable() = 0;
    virtual void SetLastResult(int32_t code) {}
    // Input of the stream's player is paused (no insert take written then).
    virtual bool InputPaused() { return false; }
};

enum class TFactRule {
    Always320Per65,  // sound kernel: S x 320 / 65 whenever a fact value exists
    ByFormat,        // converter: GSM 6.10 as above, IMA ADPCM by samples per block
};

struct TUAFOptions {
    // Instruction part, marker block and the cut to header plus data.
    bool dictationFile = true;
    // PCM files are read through ACM as well (converter); else returned as read.
    bool pcmReadThroughAcm = false;
    TFactRule factRule = TFactRule::Always320Per65;
    // Converted writes keep the source bytes a block-aligned conversion left
    // over and put them before the next block (converter), so no sound is lost.
    bool carryWriteTail = false;
    // Each converted write is flushed to disk (a recording survives a crash);
    // the converter, whose result is complete only at the end, skips that.
    bool flushEachWrite = true;
};

class TUAFStream : public TFileStream {
public:
    // Opens and reads the file. Errors opening throw; a file that is not a
    // sound file leaves valid false and the file unchanged.
    TUAFStream(const std::string& path, TMode mode, IUAFHost* host = nullptr,
               TUAFOptions options = {});
    ~TUAFStream() override;

    // The next PCM block (16 bit, the file's channels and rate) of up to
    // pcmBytes; block points at it. Returns the bytes, 0 at the end or on failure.
    int32_t ReadConverted(uint8_t*& block, uint32_t pcmBytes);
    // Writes a recorded PCM block (16-bit mono at the file's rate unless
    // another source format was set) at the position, or into the insert file.
    // A write that does not land whole throws EWriteError; the file then keeps
    // every whole block of the format that landed, with its sizes (RIFF, data,
    // fact) saying so and the position at its end, and the insert file keeps
    // its position and whole blocks (or is removed when it holds nothing).
    void WriteConverted(const void* pcm, uint32_t bytes);
    // Source format of converted writes (converter: its source file's PCM).
    void SetWriteSourceFormat(const TWaveFormat& pcm);
    // Writes the carried tail, completed with silence to a whole block.
    void FlushWriteTail();

    double TimeGet() const;
    void TimeSet(double ms);
    void SizeFix(int64_t grow);
    // PCM bytes that convert to whole compressed blocks, from about pcmBytes.
    uint32_t BlockSize(uint32_t pcmBytes);

    // Puts the instruction part and the marker block back behind the data.
    // Nothing happens for a stream that never became valid or for a ".VFG"
    // file. A write that fails throws: the file then ends with its sound, and
    // the part stays in its side file and the markers in the note, where the
    // next open finds them.
    void CloseWriteBack();
    // The note beside the open dictation (kernel streams): the markers as the
    // host holds them now. False when it could not be written.
    bool KeepNote();
    // The instruction part changed: recorded, the side file's bytes are the
    // part now (none when instructionPath is empty); not recorded, the
    // dictation has none for the time being (a part is being recorded).
    void NotePart(bool recorded);

    // Insert work file: opened by the first insert write, or by the player's merge.
    void OpenInsertStream(TMode mode);
    void FreeInsertStream();

    bool valid = false;
    bool converterFailed = false;
    bool insertMode = false;
    TWaveFormat format;
    uint8_t formatBytes[kMaxFormatBytes] = {};
    int32_t formatBytesLength = 0;
    int32_t dataSize = 0;
    int32_t dataStart = 0;
    int32_t factPosition = 0;
    std::unique_ptr<TFileStream> insertStream;
    std::string insertPath;
    std::string filePath;
    std::string instructionPath;  // ".VFG" side file, empty without an instruction part
    std::string notePath;         // ".VFM" note while the kernel has the dictation open
    TXToPCMConverter readConverter;
    TPCMToXConverter writeConverter;

private:
    void ReadHeader();
    // After a failed write of a block at at, of which landed bytes reached
    // the file: cut to whole blocks, sizes fixed (never below oldEnd).
    void KeepLandedSound(int64_t oldEnd, int64_t at, int64_t landed);
    void KeepWholeTake();
    // The size fix for a file of fileSize bytes (RIFF size, data size, fact).
    void WriteSizes(int64_t fileSize, int64_t grow);
    bool FindDataByScan();
    void CutAdditions();
    bool OpenReadConverter(uint32_t pcmBytes);
    bool OpenWriteConverter(uint32_t pcmBytes);
    void SetReadFormats();
    void SetWriteFormats();

    IUAFHost* host_;
    TUAFOptions options_;
    struct TNotePart {
        uint32_t bytes = 0, sum = 0;
    };
    TNotePart notePart_;  // the instruction part the note names
    // A note may lie on disk: one was found at the open or written since.
    // Under Wine each look for a name that is not there reads the whole
    // folder, so a dictation that never had a note is not looked at again.
    bool noteOnDisk_ = false;
    bool readOpened_ = false;
    bool writeOpened_ = false;
    bool writeFailed_ = false;
    bool haveWriteSource_ = false;
    TWaveFormat writeSource_;
    std::vector<uint8_t> plainRead_;
    std::vector<uint8_t> writeTail_;
};

// "<folder><base><ext>" for a path (the extension replaced; ext includes the dot).
std::string ChangeFileExt(const std::string& path, const char* ext);
bool HasExtension(const std::string& path, const char* ext);  // case-insensitive
bool FileExists(const std::string& path);

// Fact value for the data size S of a GSM 6.10 file.
inline int32_t GsmFactValue(int64_t dataBytes) { return static_cast<int32_t>(dataBytes * 320 / 65); }

}  // namespace vl
