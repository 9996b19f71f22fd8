// List, download and delete of the pocket recorders that the vendor USB
// libraries reach (families 0 to 2), and the DSS decoding to PCM WAV files.
// One algorithm for the three families; each family module describes its
// library and folders.
#pragma once

#include "devices/DSXDLL.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl::dev {

struct TRecorderFamily {
    int number;                  // RecorderFamily 0, 1 or 2
    TRecorderLib& (*lib)();      // its library as bound at load
    int folderCount;             // 5, 3 or 2
    bool voiceRecorder;          // family 2: "DW_" names, IMA ADPCM download
    bool powerUpFirst;           // family 0: DSXSetCOMPower before the list
    bool initWithHostWindow;     // family 0: the port learns HostWindow
};

// 0 with the list text; 1 the device information call failed; 2 the folder
// names could not be read; 3 any other failure.
int32_t ListRecorder(const TRecorderFamily& family, HWND window, std::string& text);

// Downloads recording (folder, file) into the WAV file target, sending
// progress texts and the end text. 0 success; 1 the recording could not be
// opened; 3 a read failed; 2 a failure (an existing target is never replaced
// and answers 2 too); otherwise the decoding or conversion result. A broken
// download leaves no file behind.
int32_t DownloadRecording(const TRecorderFamily& family, const std::string& target, int32_t folder, int32_t file);

// 0 when the library deleted the recording, else 1.
int32_t DeleteRecording(const TRecorderFamily& family, int32_t folder, int32_t file);

// Decodes the DSS file source into the PCM WAV file target (11025 Hz, 16 bit,
// mono) through the decoder library. 0 success, 1 failure (an existing target
// is never replaced). Ends with the end text for target.
int32_t DecodeDssFileToWav(const std::string& source, const std::string& target);

// Hands the list text to the caller's slot: a BSTR holding the 8-bit text
// (the old one, when there is one, is freed). False when there is no slot.
bool AssignListText(void* slot, const std::string& text);

}  // namespace vl::dev
