/*
 * Carries out the converter's exported operations on top of TUAFStream, TWorkFile and the codec
 * library entries. ConvertWAV checks the source, then has ConvertInto build the result in a work
 * file, which replaces the target only on success. ConvertInto handles three cases. PCM to any
 * format is copied block by block through the target stream's write converter. Compressed to
 * compressed goes through ConvertThroughPcm. Compressed to PCM is decoded into a work file and,
 * when rate or bits differ, passed through ConvertInto again. AMR and VMO are decoded or encoded
 * by SndConEntry procedures, with ConvertInto doing the PCM step, and progress ends with the text
 * "-1".
 */
#include "mediautil/converter/uWavConvert.h"

#include "mediautil/converter/MsAdpcmDriver.h"
#include "mediautil/converter/uCodecLibs.h"
#include "soundkernel/libshared/uWaveFile.h"
#include "soundkernel/libshared/uUAFRW.h"
#include "soundkernel/libshared/uWorkFile.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace vl {

namespace {

// Bytes per read in the copy and decode loops; the PCM copy trims it to whole source blocks.
constexpr uint32_t kCopyBlock = 8192;
constexpr int kPcm = WAVE_FORMAT_PCM;

// The converter's streams: plain WAVE files (no instruction part, markers or
// cut), PCM read through ACM as well, fact values by format, and converted
// writes that carry a partial block into the next one.
TUAFOptions ConverterStream() {
    TUAFOptions o;
    o.dictationFile = false;
    o.pcmReadThroughAcm = true;
    o.factRule = TFactRule::ByFormat;
    o.carryWriteTail = true;
    o.flushEachWrite = false;
    return o;
}

// Opens path as a converter stream: result raised when that raises, invalid
// when it is no sound file.
int32_t OpenStream(const std::string& path, TFileStream::TMode mode, std::unique_ptr<TUAFStream>& s, int32_t raised,
                   int32_t invalid) {
    // A throwing constructor is caught and reported as raised, so callers never see an exception.
    try {
        s = std::make_unique<TUAFStream>(path, mode, nullptr, ConverterStream());
    } catch (...) {
        return raised;
    }
    // A stream that opened but is not a sound file yields invalid; s stays set in that case.
    return s->valid ? crOk : invalid;
}

// Opens a source read-only; result 18 when that raises, 17 when it is no sound file.
int32_t OpenSource(const std::string& path, std::unique_ptr<TUAFStream>& s) {
    return OpenStream(path, TFileStream::fmOpenRead, s, crSourceError, crNoSoundFile);
}

// Only tests that the file exists and opens for reading, sharing read and write; the handle is
// closed at once.
bool CanOpen(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// RIFF size at 4 := size - 8; data size at 40 := that minus 36 (a 44-byte PCM header).
bool FixPcmSizes(const std::string& path) {
    try {
        TFileStream f(path, TFileStream::fmOpenReadWrite);
        // Worked example: a 10,044-byte file gets RIFF size 10,036 and data size 10,000.
        int32_t riff = static_cast<int32_t>(f.Size() - 8), data = riff - 36;
        f.Seek(4);
        f.WriteAll(&riff, 4);
        f.Seek(40);
        f.WriteAll(&data, 4);
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

void TWavConverter::SendProgress(const std::string& path, const std::string& value) {
    progress_.SendProgress(window_, path, value);
}

int32_t TWavConverter::ConvertWAV(const std::string& source, const std::string& target, int formatTag,
                                  int sampleRate, int bitsPerSample) {
    {
        // The scope closes this check stream before ConvertInto opens the source again.
        std::unique_ptr<TUAFStream> s;
        if (int32_t r = OpenSource(source, s)) return r;
    }
    // The source is never its own target: that would destroy it.
    if (SameFile(source, target)) return crHeaderFailed;
    // The result is built in a work file and replaces the target only when
    // complete; a failure leaves the target as it was.
    TWorkFile out;
    if (!out.CreateBeside(target)) return crHeaderFailed;
    int32_t r = ConvertInto(source, out.Path(), formatTag, sampleRate, bitsPerSample);
    if (r != crOk) return r;
    return out.MoveOnto(target) ? crOk : crHeaderFailed;
}

int32_t TWavConverter::ConvertInto(const std::string& source, const std::string& target, int formatTag,
                                   int sampleRate, int bitsPerSample) {
    std::unique_ptr<TUAFStream> src;
    if (int32_t r = OpenSource(source, src)) return r;
    const TWaveFormat sf = src->format;
    // Compressed targets get a 16-bit header spec; bitsPerSample only shapes PCM targets.
    const int dstBits = formatTag == kPcm ? bitsPerSample : 16;
    // Called before the target stream is opened whenever the target is ADPCM.
    if (formatTag == WAVE_FORMAT_ADPCM) EnsureMsAdpcmEncoder();

    if (sf.formatTag == kPcm) {
        // PCM to a compressed format at another rate (or from other than 16
        // bits): first PCM 16 bit at the target rate, then that.
        if (formatTag != kPcm && (int(sf.samplesPerSec) != sampleRate || sf.bitsPerSample != 16)) {
            // Closes the source before the two-step path reopens it.
            src.reset();
            return ConvertThroughPcm(source, target, formatTag, sampleRate, bitsPerSample);
        }
        TSoundHeaderSpec shape{formatTag, sampleRate, dstBits, sf.channels};
        if (!WriteSoundHeader(target, shape)) return crHeaderFailed;
        std::unique_ptr<TUAFStream> dst;
        if (OpenStream(target, TFileStream::fmOpenReadWrite, dst, crTargetError, crTargetError) != crOk)
            return crTargetError;
        // Sound data is appended after the header just written, and the converter is told the
        // source format first.
        dst->Seek(dst->Size());
        dst->SetWriteSourceFormat(sf);

        // Only the sound data is read, never what may follow it.
        const int64_t dataStart = src->dataStart, dataEnd = dataStart + src->dataSize;
        const uint32_t align = std::max<uint32_t>(1, sf.blockAlign);
        // A zero blockAlign counts as 1. With blockAlign 6 the buffer is 8192 - 2 = 8190 bytes, so
        // each read holds whole blocks.
        std::vector<uint8_t> buf(kCopyBlock - kCopyBlock % align);
        src->Seek(dataStart);
        int64_t readBytes = 0;
        int blocks = 0;
        for (;;) {
            const int64_t left = dataEnd - src->Position();
            if (left <= 0) break;
            // Each read is bounded by the bytes left up to dataEnd.
            int32_t got = src->Read(buf.data(), int32_t(std::min<int64_t>(left, int64_t(buf.size()))));
            if (got <= 0) break;
            readBytes += got;
            dst->WriteConverted(buf.data(), uint32_t(got));
            if (dst->converterFailed) return crConversionFailed;
            // Progress every tenth block, as a percent of dataSize; the max with 1 keeps the
            // divisor nonzero.
            if (++blocks % 10 == 0)
                SendProgress(source, FormatPercent(100.0 * double(readBytes) / double(std::max<int64_t>(1, src->dataSize))));
        }
        // Writes the partial block carried between writes; a failure there is caught by the check
        // below.
        dst->FlushWriteTail();
        // An empty source (no blocks read) or an empty target counts as a failed conversion.
        if (blocks == 0 || dst->converterFailed || dst->dataSize <= 0) return crConversionFailed;
        SendProgress(source, "-1");
        return crOk;
    }

    if (formatTag != kPcm) {
        // Compressed to compressed: through PCM 16 bit at the target rate.
        src.reset();
        return ConvertThroughPcm(source, target, formatTag, sampleRate, bitsPerSample);
    }

    // Compressed to PCM: decode to PCM 16 bit at the source's rate.
    TWorkFile decoded;
    if (!decoded.CreateBeside(target)) return crHeaderFailed;
    // The decoded work file has a PCM 16-bit header at the source's rate and channel count; its
    // sizes are patched after decoding, once the length is known.
    if (!WriteSoundHeader(decoded.Path(), TSoundHeaderSpec{kPcm, int(sf.samplesPerSec), 16, sf.channels}))
        return crHeaderFailed;
    int64_t produced = 0;
    try {
        TFileStream out(decoded.Path(), TFileStream::fmOpenReadWrite);
        out.Seek(out.Size());
        // Clamped to at least 1 so the progress divisor is never zero.
        const int64_t dataSize = std::max<int32_t>(1, src->dataSize);
        for (;;) {
            uint8_t* block = nullptr;
            int32_t n = src->ReadConverted(block, kCopyBlock);
            // The loop ends on a non-positive count or when no block is handed back.
            if (n <= 0 || !block) break;
            out.WriteAll(block, n);
            produced += n;
            SendProgress(source, FormatPercent(100.0 * double(src->Position() - src->dataStart) / double(dataSize)));
        }
    } catch (...) {
        // Any exception from reading, decoding or writing becomes crConversionFailed.
        return crConversionFailed;
    }
    src.reset();
    // FixPcmSizes takes the header as 44 bytes, matching the spec written just above.
    if (!FixPcmSizes(decoded.Path())) return crConversionFailed;
    if (produced == 0) return crConversionFailed;
    // Only a 16-bit request at the source's rate uses the decoded file as is. For example, 8000 Hz
    // to 8-bit PCM needs a second PCM-to-PCM pass.
    if (int(sf.samplesPerSec) == sampleRate && bitsPerSample == 16) {
        if (!decoded.MoveOnto(target)) return crConversionFailed;
    } else if (ConvertInto(decoded.Path(), target, kPcm, sampleRate, bitsPerSample) != crOk) {
        return crConversionFailed;
    }
    SendProgress(source, "-1");
    return crOk;
}

int32_t TWavConverter::ConvertThroughPcm(const std::string& source, const std::string& target, int formatTag,
                                         int sampleRate, int bitsPerSample) {
    TWorkFile pcm;
    if (!pcm.CreateBeside(target)) return crConversionFailed;
    // The first step's output is 16-bit PCM at sampleRate, so the second call takes the direct
    // copy path and recurses no further. Any failure, including a missing source, collapses to
    // crConversionFailed.
    if (ConvertInto(source, pcm.Path(), kPcm, sampleRate, 16) != crOk) return crConversionFailed;
    return ConvertInto(pcm.Path(), target, formatTag, sampleRate, bitsPerSample) == crOk ? crOk : crConversionFailed;
}

int32_t TWavConverter::GetSoundProperty(const std::string& path, TSoundFileInfo* info) {
    std::unique_ptr<TUAFStream> s;
    if (int32_t r = OpenSource(path, s)) return r;
    // With a null info the call still validates the file and returns crOk.
    if (!info) return crOk;
    const TWaveFormat& f = s->format;
    TSoundFileInfo i{};
    // Worked example: dataSize 16000 with blockAlign 4 gives 4000 blocks, and avgBytesPerSec 16000
    // gives 1.0 s. Zero divisors yield 0.
    i.BlockCount = f.blockAlign ? s->dataSize / f.blockAlign : 0;
    i.FileSize = static_cast<int32_t>(s->Size());
    i.Duration = f.avgBytesPerSec ? double(s->dataSize) / f.avgBytesPerSec : 0.0;
    i.SampleRate = f.samplesPerSec;
    i.BitsPerSample = static_cast<uint8_t>(f.bitsPerSample);
    i.Channels = static_cast<uint8_t>(f.channels);
    // Only the low byte of the tag is kept; GSM 6.10's 0x31 fits, larger tags are cut.
    i.FormatTag = static_cast<uint8_t>(f.formatTag & 0xFF);
    i.BlockAlign = f.blockAlign;
    *info = i;
    return crOk;
}

int32_t TWavConverter::RepairWavefileHeader(const std::string& path) {
    std::unique_ptr<TUAFStream> s;
    if (int32_t r = OpenStream(path, TFileStream::fmOpenReadWrite, s, crSourceError, crNoSoundFile)) return r;
    // Non-PCM files are refused with crNotPcm before anything is written.
    if (s->format.formatTag != kPcm) return crNotPcm;
    try {
        TUAFStream& f = *s;
        const int64_t size = f.Size();
        // The data ends before an appended instruction part or marker block.
        const int64_t end = SoundDataEnd(
            [&f](int64_t at, uint8_t* buf, int32_t n) {
                f.Seek(at);
                return f.Read(buf, n);
            },
            size, f.dataStart);
        // Worked example: a 10,852-byte file ending in an 808-byte marker block, with dataStart
        // 44, gives end 10,044, RIFF size 10,036 and data size 10,000.
        const int32_t riff = static_cast<int32_t>(end - 8);
        const int32_t data = static_cast<int32_t>(end - f.dataStart);
        f.Seek(4);
        f.WriteAll(&riff, 4);
        // The data size field is the four bytes just before dataStart.
        f.Seek(f.dataStart - 4);
        f.WriteAll(&data, 4);
        f.Flush();
    } catch (...) {
        return crSourceError;
    }
    return crOk;
}

int32_t TWavConverter::Decode(bool vmo, const std::string& source, const std::string& target) {
    // The source is only tested for opening; the codec receives it by path.
    if (!CanOpen(source)) return crSourceError;
    if (SameFile(source, target)) return crHeaderFailed;
    TWorkFile raw;
    // The raw work file gets a PCM 8000 Hz 16-bit mono header before the codec runs; its sizes are
    // fixed only after the codec returns 0.
    if (!raw.CreateBeside(target) || !WriteSoundHeader(raw.Path(), TSoundHeaderSpec{kPcm, 8000, 16, 1}))
        return crHeaderFailed;
    TCodecProc decode = SndConEntry(vmo ? TSndConEntry::VMO2WAV : TSndConEntry::AMR2WAV);
    // A missing codec entry or any nonzero codec result gives crConversionFailed.
    if (!decode || decode(source.c_str(), raw.Path().c_str(), window_) != 0) return crConversionFailed;
    if (!FixPcmSizes(raw.Path())) return crConversionFailed;
    TWorkFile out;
    // The decoded audio is then resampled to PCM 11025 Hz 16 bit in a second work file.
    if (!out.CreateBeside(target) || ConvertInto(raw.Path(), out.Path(), kPcm, 11025, 16) != crOk)
        return crConversionFailed;
    if (!out.MoveOnto(target)) return crConversionFailed;
    // Here the final progress text names the target, not the source.
    SendProgress(target, "-1");
    return crOk;
}

int32_t TWavConverter::ConvertVMO2WAV(const std::string& source, const std::string& target) {
    return Decode(true, source, target);
}

int32_t TWavConverter::ConvertAMR2WAV(const std::string& source, const std::string& target) {
    return Decode(false, source, target);
}

int32_t TWavConverter::ConvertWAV2AMR(const std::string& source, const std::string& target) {
    if (!CanOpen(source)) return crSourceError;
    TSoundFileInfo info{};
    if (int32_t r = GetSoundProperty(source, &info)) return r;
    if (SameFile(source, target)) return crHeaderFailed;
    std::string pcm = source;
    TWorkFile alt;
    // A source that is already PCM at 8000 Hz and 16 bits goes to the encoder unchanged; any other
    // source is first converted into a work file.
    if (!(info.FormatTag == kPcm && info.SampleRate == 8000 && info.BitsPerSample == 16)) {
        if (!alt.CreateBeside(target) || ConvertInto(source, alt.Path(), kPcm, 8000, 16) != crOk) {
            // The final progress text is sent even when the PCM step fails.
            SendProgress(source, "-1");
            return crConversionFailed;
        }
        pcm = alt.Path();
    }
    TCodecProc encode = SndConEntry(TSndConEntry::WAV2AMR);
    TWorkFile out;
    if (!encode || !out.CreateBeside(target) || encode(pcm.c_str(), out.Path().c_str(), window_) != 0 ||
        !out.MoveOnto(target))
        return crConversionFailed;
    SendProgress(source, "-1");
    return crOk;
}

int32_t TWavConverter::WriteFileThroughLibrary(const char* path, const char* text) {
    TWriteFileProc write = ConvWav16WriteFile();
    // A missing library procedure gives crNoWriteLibrary (1); otherwise the procedure's own result
    // is returned unchanged.
    if (!write) return crNoWriteLibrary;
    return write(path, text);
}

}  // namespace vl
