// The converter's work behind the exports: WAVE-to-WAVE conversion through
// the stream's ACM converters, properties, header repair, and AMR/VMO through
// the outside codec library. Results are the export codes.
#pragma once

#include "soundkernel/libshared/uVar.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl {

// The sound kernel's packed 31-byte file record, field for field.
#pragma pack(push, 1)
struct TSoundFileInfo {
    int32_t BlockCount;
    int32_t FileSize;
    double Duration;
    double SampleRate;
    uint8_t BitsPerSample;
    uint8_t Channels;
    uint8_t FormatTag;
    int32_t BlockAlign;
};
#pragma pack(pop)
static_assert(sizeof(TSoundFileInfo) == 31, "the kernel's record is 31 bytes");

enum TConvertResult : int32_t {
    crOk = 0,
    crNoSoundFile = 17,
    crSourceError = 18,
    crHeaderFailed = 19,
    crTargetError = 20,
    crConversionFailed = 22,
    crNotPcm = 23,
    crNoWriteLibrary = 1,
};

class TWavConverter {
public:
    // Progress texts go to this window ("PROGRESS ", 0x01, path, 0x01, percent).
    void SetProgressWindow(HWND wnd) { window_ = wnd; }
    const TProgressSender& Progress() const { return progress_; }

    int32_t ConvertWAV(const std::string& source, const std::string& target, int formatTag, int sampleRate,
                       int bitsPerSample);
    int32_t GetSoundProperty(const std::string& path, TSoundFileInfo* info);
    int32_t RepairWavefileHeader(const std::string& path);
    // VMO or AMR to WAVE (PCM 11025 Hz, 16 bit) through VLSndCon.
    int32_t ConvertVMO2WAV(const std::string& source, const std::string& target);
    int32_t ConvertAMR2WAV(const std::string& source, const std::string& target);
    int32_t ConvertWAV2AMR(const std::string& source, const std::string& target);
    int32_t WriteFileThroughLibrary(const char* path, const char* text);

private:
    int32_t ConvertInto(const std::string& source, const std::string& target, int formatTag, int sampleRate,
                        int bitsPerSample);
    // Two steps through a work file: the source to PCM 16 bit at sampleRate,
    // then that to the target format.
    int32_t ConvertThroughPcm(const std::string& source, const std::string& target, int formatTag, int sampleRate,
                              int bitsPerSample);
    int32_t Decode(bool vmo, const std::string& source, const std::string& target);
    void SendProgress(const std::string& path, const std::string& value);

    HWND window_ = nullptr;
    TProgressSender progress_{"PROGRESS "};
};

}  // namespace vl
