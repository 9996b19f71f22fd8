/*
 * Two groups of helpers: progress text and settings for the user interface, and WAVE headers
 * written as fresh files. Progress text joins a prefix, a path and a value with 0x01 bytes, and is
 * sent to a window as its text only when it differs from the last text sent. Headers are built for
 * PCM, GSM 6.10, MS ADPCM and IMA ADPCM, and WriteFreshHeader writes one as the whole file.
 * AppendAndFix then copies raw data behind such a header and fills in the RIFF size, the data size
 * and, for GSM and IMA, the fact value. It relies on the header ending with the data chunk's size
 * field.
 */
#include "soundkernel/libshared/uVar.h"

#include <cmath>
#include <vector>

namespace vl {

std::string FormatPercent(double percent) {
    // A negative value, zero and NaN all fail the comparison. 0.4 rounds to "0" and 99.6 to "100".
    if (!(percent > 0)) return "0";  // also NaN
    if (percent >= 100) return "100";
    return std::to_string(static_cast<int>(std::lround(percent)));
}

// For example, prefix "P", path "a.wav" and value "50" give "P", 0x01, "a.wav", 0x01, "50"; the
// reserve counts the two separators.
std::string MakeProgressText(std::string_view prefix, std::string_view path,
                             std::string_view value) {
    std::string t;
    t.reserve(prefix.size() + path.size() + value.size() + 2);
    t.append(prefix);
    t.push_back('\x01');
    t.append(path);
    t.push_back('\x01');
    t.append(value);
    return t;
}

bool TProgressSender::Send(HWND wnd, const std::string& text) {
    // last_ changes only after a send, so a text refused for a null window or for being too short
    // can still be sent by a later call.
    if (text == last_) return false;
    if (text.size() <= 1 || wnd == nullptr) return false;
    // The text is built per call, so any length is sent whole.
    SendMessageA(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    last_ = text;
    return true;
}

bool TProgressSender::SendProgress(HWND wnd, std::string_view path, std::string_view value) {
    return Send(wnd, MakeProgressText(prefix_, path, value));
}

// Only spaces and tabs are stripped; an all-blank input gives an empty string.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// The buffer starts at 1024 bytes and grows fourfold until the returned length leaves room for the
// terminators, so a value read whole is at most 1021 characters in the first pass. A cut-off read
// is never returned. A blank value becomes "0"; any other value is returned untrimmed.
std::string ReadSetting(const char* section, const char* key, const char* def, const char* file) {
    std::vector<char> buf(1024);
    for (;;) {
        DWORD n = GetPrivateProfileStringA(section, key, def, buf.data(),
                                           static_cast<DWORD>(buf.size()), file);
        if (n + 2 < buf.size()) {
            std::string v(buf.data(), n);
            return Trim(v).empty() ? std::string("0") : v;
        }
        buf.resize(buf.size() * 4);
    }
}

void PumpMessages() {
    MSG msg;
    // Drains every message now queued for this thread without waiting for more.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// -1 when the file can't be opened or sized. The share flags let it size a file that is open
// elsewhere, even for writing.
int64_t FileSizeOf(const std::string& path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return -1;
    LARGE_INTEGER size{};
    BOOL ok = GetFileSizeEx(h, &size);
    CloseHandle(h);
    return ok ? size.QuadPart : -1;
}

}  // namespace vl

namespace vl {

namespace {

// Put32 and Put16 write little-endian; PutId copies four characters and no terminator.
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutId(std::vector<uint8_t>& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

// Writes header as the whole file at path: replacing a file there, or made
// only where none exists (exclusive). 0 when written; else the platform's
// error (ERROR_FILE_EXISTS for an exclusive make where a file exists). A file
// made here whose header could not be written is removed again: it holds
// nothing and would only block the name.
DWORD WriteFreshHeader(const std::string& path, const std::vector<uint8_t>& header, bool exclusive = false) {
    if (!exclusive) DeleteFileA(path.c_str());
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           exclusive ? CREATE_NEW : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        // Both codes are reported as ERROR_FILE_EXISTS, so callers test one code.
        if (e == ERROR_ALREADY_EXISTS) return ERROR_FILE_EXISTS;
        // A failure with no last error still returns nonzero, so 0 always means written.
        return e ? e : ERROR_WRITE_FAULT;
    }
    DWORD put = 0, error = 0;
    // An empty header, from a format tag that is not built, leaves an empty file and counts as
    // written.
    if (!header.empty()) {
        if (!WriteFile(h, header.data(), static_cast<DWORD>(header.size()), &put, nullptr)) error = GetLastError();
        // A short count with no error is what a disk without room gives.
        if (!error && put != header.size()) error = ERROR_DISK_FULL;
        if (!error && !FlushFileBuffers(h)) error = GetLastError();
    }
    CloseHandle(h);
    if (error) DeleteFileA(path.c_str());
    return error;
}

// Writes four bytes at an absolute offset and leaves the file pointer just after them.
bool WriteAt(HANDLE h, LONG at, uint32_t v) {
    DWORD put = 0;
    return SetFilePointer(h, at, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           WriteFile(h, &v, 4, &put, nullptr) && put == 4;
}

}  // namespace

std::vector<uint8_t> MakeSoundHeader(int formatTag, int sampleRate) {
    // Only tags 1 and 49 are built here. Tags 2 and 17 come only from the TSoundHeaderSpec
    // overload; here they give an empty header.
    if (formatTag == 1) return MakeSoundHeader(TSoundHeaderSpec{1, sampleRate, 16, 1});
    // GSM 6.10 is recorded at 11025 Hz whatever rate was asked.
    if (formatTag == 49) return MakeSoundHeader(TSoundHeaderSpec{49, 11025, 0, 1});
    return {};
}

bool WriteSoundHeader(const std::string& path, int formatTag, int sampleRate) {
    return WriteFreshHeader(path, MakeSoundHeader(formatTag, sampleRate)) == 0;
}

DWORD CreateSoundFile(const std::string& path, int formatTag, int sampleRate) {
    return WriteFreshHeader(path, MakeSoundHeader(formatTag, sampleRate), true);
}

bool IsNoRoomError(DWORD error) {
    // Quota exhaustion is treated like a full disk.
    constexpr DWORD kQuotaExceeded = 1295;  // the user's disk quota is used up
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL || error == kQuotaExceeded;
}

// 256 bytes per channel up to 11025 Hz, 512 up to 22050 Hz and 1024 above, so 22050 Hz stereo
// gives 1024.
int AdpcmBlockAlign(int sampleRate, int channels) {
    const int ch = channels > 0 ? channels : 1;
    return (sampleRate <= 11025 ? 256 : sampleRate <= 22050 ? 512 : 1024) * ch;
}

int AdpcmSamplesPerBlock(int blockAlign, int channels, int bits, bool ima) {
    const double ch = channels > 0 ? channels : 1;
    const double b = bits > 0 ? bits : 4;
    // For 256 bytes, mono, 4 bits: (256 - 7) * 8 / 4 + 2 = 500 samples for MS ADPCM, and 505 with
    // the IMA extra.
    return static_cast<int>(std::lround((blockAlign - 7 * ch) * 8 / (b * ch) + 2 + (ima ? 5 : 0)));
}

// Each RIFF size field is the header length minus 8: PCM 44 gives 36, GSM and IMA 60 give 52, MS
// ADPCM 78 gives 70.
std::vector<uint8_t> MakeSoundHeader(const TSoundHeaderSpec& shape) {
    std::vector<uint8_t> b;
    const int ch = shape.channels > 0 ? shape.channels : 1;
    const int rate = shape.sampleRate;
    switch (shape.formatTag) {
    case 1: {
        // 16-bit mono gives align 2, and 22050 Hz gives 44100 bytes per second.
        const int align = ch * (shape.bitsPerSample / 8);
        PutId(b, "RIFF"); Put32(b, 36); PutId(b, "WAVE");
        PutId(b, "fmt "); Put32(b, 16);
        Put16(b, 1); Put16(b, ch); Put32(b, rate); Put32(b, align * rate); Put16(b, align);
        Put16(b, shape.bitsPerSample);
        break;
    }
    case 49:
        PutId(b, "RIFF"); Put32(b, 52); PutId(b, "WAVE");
        PutId(b, "fmt "); Put32(b, 20);
        // At 11025 Hz the byte rate rounds to 2239, close to 65 bytes per 320 samples. The fields
        // after it are block align 65, 0 bits, 2 extra bytes and 320 samples per block.
        Put16(b, 49); Put16(b, 1); Put32(b, rate); Put32(b, static_cast<uint32_t>(std::lround(rate / 4.9236)));
        Put16(b, 65); Put16(b, 0); Put16(b, 2); Put16(b, 320);
        // The fact value, a sample count, stays 0 until AppendAndFix or a size fix sets it.
        PutId(b, "fact"); Put32(b, 4); Put32(b, 0);
        break;
    case 2: {
        static const int16_t coef[7][2] = {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}};
        const int align = AdpcmBlockAlign(rate, ch);
        const int spb = AdpcmSamplesPerBlock(align, ch, 4, false);
        PutId(b, "RIFF"); Put32(b, 70); PutId(b, "WAVE");
        PutId(b, "fmt "); Put32(b, 50);
        // At 11025 Hz mono: 11025 / 500 * 256 = 5644.8, which rounds to 5645.
        Put16(b, 2); Put16(b, ch); Put32(b, rate); Put32(b, static_cast<uint32_t>(std::lround(double(rate) / spb * align)));
        // Extra size 32 covers samples per block, the coefficient count 7, and seven pairs of
        // 16-bit coefficients.
        Put16(b, align); Put16(b, 4); Put16(b, 32); Put16(b, spb); Put16(b, 7);
        for (auto& c : coef) { Put16(b, static_cast<uint16_t>(c[0])); Put16(b, static_cast<uint16_t>(c[1])); }
        break;
    }
    case 17: {
        const int align = AdpcmBlockAlign(rate, ch);
        const int spb = AdpcmSamplesPerBlock(align, ch, 4, true);
        PutId(b, "RIFF"); Put32(b, 52); PutId(b, "WAVE");
        PutId(b, "fmt "); Put32(b, 20);
        Put16(b, 17); Put16(b, ch); Put32(b, rate); Put32(b, static_cast<uint32_t>(std::lround(double(rate) / spb * align)));
        Put16(b, align); Put16(b, 4); Put16(b, 2); Put16(b, spb);
        PutId(b, "fact"); Put32(b, 4); Put32(b, 0);
        break;
    }
    default:
        // An unknown tag gives an empty header, with no data chunk.
        return b;
    }
    // The data size is always the header's last field, which AppendAndFix finds at the header
    // length minus 4.
    PutId(b, "data"); Put32(b, 0);
    return b;
}

bool WriteSoundHeader(const std::string& path, const TSoundHeaderSpec& shape) {
    return WriteFreshHeader(path, MakeSoundHeader(shape)) == 0;
}

bool AppendAndFix(const std::string& target, const std::string& source, int formatTag) {
    HANDLE src = CreateFileA(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (src == INVALID_HANDLE_VALUE) return false;
    HANDLE dst = CreateFileA(target.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (dst == INVALID_HANDLE_VALUE) {
        CloseHandle(src);
        return false;
    }
    bool ok = true;
    // The header length before appending; it locates the data size field.
    const DWORD before = GetFileSize(dst, nullptr);
    SetFilePointer(dst, 0, nullptr, FILE_END);
    uint32_t copied = 0;
    std::vector<char> buf(2048);
    for (;;) {
        DWORD got = 0, put = 0;
        // A read error ends the copy just like the end of the source; only a failed or short write
        // makes the result false.
        if (!ReadFile(src, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) || got == 0) break;
        if (!WriteFile(dst, buf.data(), got, &put, nullptr) || put != got) {
            ok = false;
            break;
        }
        copied += got;
    }
    if (ok) {
        // The target was a fresh header: its last field is the data size.
        ok = WriteAt(dst, 4, GetFileSize(dst, nullptr) - 8) && before >= 4 &&
             WriteAt(dst, static_cast<LONG>(before) - 4, copied);
        // 650 bytes * 320 / 65 = 3200 samples.
        if (ok && formatTag == 49) ok = WriteAt(dst, 48, static_cast<uint32_t>(uint64_t(copied) * 320 / 65));
        if (ok && formatTag == 17) {
            // Samples of the IMA ADPCM data: whole blocks by the header's
            // block align and samples per block.
            uint16_t align = 0, perBlock = 0;
            DWORD got = 0;
            // Block align sits at offset 32 and samples per block at 38 of the IMA header. A zero
            // align fails rather than divide. For example, 512 bytes with align 256 and 505
            // samples per block give 1010.
            ok = SetFilePointer(dst, 32, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                 ReadFile(dst, &align, 2, &got, nullptr) && got == 2 &&
                 SetFilePointer(dst, 38, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
                 ReadFile(dst, &perBlock, 2, &got, nullptr) && got == 2 && align > 0 &&
                 WriteAt(dst, 48, static_cast<uint32_t>(uint64_t(copied) * perBlock / align));
        }
    }
    // Both handles are closed on every path once both opens succeeded.
    CloseHandle(dst);
    CloseHandle(src);
    return ok;
}

}  // namespace vl
