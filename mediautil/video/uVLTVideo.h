// Exports of VLTVideo.dll: pictures plus a WAV recording into an AVI clip,
// and a window's image saved as a numbered bitmap.
#pragma once

#include "mediautil/video/PictureList.h"

#include <windows.h>

#include <string>

namespace vl::video {

// Results of MakeAVI and MakeAVIEx.
enum TVideoResult : int32_t {
    ERR_OK = 0,
    ERR_OPEN_SOUND_FILE = 1,
    ERR_OPEN_BMP_FILE = 2,
    ERR_AVI_FILE_CREATION = 3,
    ERR_SOUND_FILE_NOT_EXISTS = 4,
    ERR_BMP_FILE_NOT_EXISTS = 5,
    ERR_LOAD_BMP_FILE = 6,
    ERR_GIVEN_BMP_FILE_ARRAY = 7,
    ERR_GENERAL_ERROR = 153,
};

// Attempts of MakeAVIEx, each with a frame 1 % larger, before it gives up.
constexpr int kMakeAttempts = 3;

// Name of the bitmap CaptureScreen writes for a number ("VLTV12.bmp").
std::string CaptureFileName(int32_t number);

}  // namespace vl::video

extern "C" {
int32_t __stdcall MakeAVI(int32_t unused, const char* wav, const char* bmp, const char* avi, char** errorText);
int32_t __stdcall MakeAVIEx(int32_t unused, const char* wav, const char* avi,
                            const vl::video::TPictureListRecord* pictures, char** errorText);
void __stdcall CaptureScreen(int32_t number, HWND window);
}
