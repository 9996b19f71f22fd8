// Small shared services of the libraries: progress texts to a host window,
// the settings reader, the message pump and a file-size helper.
// Built into every library that needs them (sound kernel, device library,
// converter); the differences between those versions are parameters.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

// "0".."100": percent rounded to a whole number (fixed-point, no decimals),
// capped at 100; values below 0 give "0".
std::string FormatPercent(double percent);

// prefix + 0x01 + path + 0x01 + value, e.g. "PROGRESS \x01C:\a.wav\x01" "42".
// The sound kernel and the converter use the prefix "PROGRESS " (with a blank),
// the device library "PROGRESS".
std::string MakeProgressText(std::string_view prefix, std::string_view path,
                             std::string_view value);

// Sends texts with WM_SETTEXT to a host window, each distinct text once:
// a text equal to the last one sent is dropped, a text of one character or
// less is never sent, and a text that was not sent does not become the last.
class TProgressSender {
public:
    explicit TProgressSender(std::string prefix) : prefix_(std::move(prefix)) {}

    // Sends text to wnd; true when it was sent.
    bool Send(HWND wnd, const std::string& text);
    // Convenience: builds the progress text for path and value and sends it.
    bool SendProgress(HWND wnd, std::string_view path, std::string_view value);

    const std::string& LastText() const { return last_; }
    void Forget() { last_.clear(); }
    const std::string& Prefix() const { return prefix_; }

private:
    std::string prefix_;
    std::string last_;
};

// Reads key of section from the settings file (bare name: the platform's
// profile functions place it). A value that is empty after trimming blanks
// reads as "0".
std::string ReadSetting(const char* section, const char* key, const char* def,
                        const char* file = "verolan.ini");

// Runs every message waiting in the calling thread's queue.
void PumpMessages();

// Size of the file at path in bytes (opened read-only); -1 when it cannot be opened.
int64_t FileSizeOf(const std::string& path);

// Trims blanks (spaces and tabs) at both ends.
std::string Trim(std::string_view s);

// Fresh header of a new dictation: 44 bytes for PCM (format tag 1, mono,
// 16 bit, the given rate), 60 bytes for GSM 6.10 (tag 49, always 11025 Hz,
// with a "fact" chunk); no bytes for any other tag.
std::vector<uint8_t> MakeSoundHeader(int formatTag, int sampleRate);
// Deletes path and writes the fresh header there; false only when the file
// cannot be created or written (a file made and not written is removed).
bool WriteSoundHeader(const std::string& path, int formatTag, int sampleRate);
// The same header as a new file made only where no file of that path exists.
// 0 when made; ERROR_FILE_EXISTS when one exists (it stays as it is); else the
// platform's error why it could not be made or written, and a file made here
// that could not be written is removed again.
DWORD CreateSoundFile(const std::string& path, int formatTag, int sampleRate);
// The platform's errors that mean "no room on the disk" (full, quota).
bool IsNoRoomError(DWORD error);
// Appends all of source to target (a fresh header) and fixes target's RIFF
// size, data size and, for GSM 6.10 and IMA ADPCM, fact value (the sample
// count). False when a file cannot be opened or written.
bool AppendAndFix(const std::string& target, const std::string& source, int formatTag);

// The converter's header writer: the given channels and bits, GSM 6.10 at
// the given rate, MS ADPCM (78 bytes) and IMA ADPCM (60 bytes) headers; no
// bytes for any other tag.
struct TSoundHeaderSpec {
    int formatTag = 1;
    int sampleRate = 11025;
    int bitsPerSample = 16;
    int channels = 1;
};
std::vector<uint8_t> MakeSoundHeader(const TSoundHeaderSpec& shape);
bool WriteSoundHeader(const std::string& path, const TSoundHeaderSpec& shape);
// Block align of the ADPCM formats: 256 x channels up to 11025 Hz, 512 x
// channels up to 22050 Hz, 1024 x channels above.
int AdpcmBlockAlign(int sampleRate, int channels);
// Samples per block by the header rule (IMA ADPCM adds 5), for the given bits.
int AdpcmSamplesPerBlock(int blockAlign, int channels, int bits, bool ima);

}  // namespace vl
