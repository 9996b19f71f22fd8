// TAviWriter: pictures (one frame each) and a WAV recording into an AVI clip
// through the platform's AVIFile services.
#pragma once

#include "mediautil/video/Bitmap.h"

#include <windows.h>
#include <vfw.h>

#include <memory>
#include <string>
#include <vector>

namespace vl::video {

enum class TPixelFormat { pf1bit = 1, pf4bit = 4, pf8bit = 8, pf24bit = 24 };

// Where a picture of picW x picH is drawn when it is fitted into a frame of
// frameW x frameH keeping its aspect ratio, centred; sizes and edges rounded
// to whole pixels.
RECT FitPicture(int32_t picW, int32_t picH, int32_t frameW, int32_t frameH);

// Colour the stretched frames are filled with before the picture is drawn:
// the colour value 0x1FFFFFFF, whose colour part is white.
constexpr COLORREF kStretchBackground = 0x1FFFFFFF & 0x00FFFFFF;

class TAviWriter {
public:
    TAviWriter();
    ~TAviWriter();
    TAviWriter(const TAviWriter&) = delete;
    TAviWriter& operator=(const TAviWriter&) = delete;

    std::string outputFile;
    int32_t height = 0;
    int32_t width = 0;
    int32_t frameTime = 1000;  // milliseconds per frame
    bool stretch = true;
    TPixelFormat pixelFormat = TPixelFormat::pf24bit;
    // One frame each, in order; an empty entry makes WriteAvi fail.
    std::vector<std::unique_ptr<TBitmap>> Bitmaps;

    const std::string& WavFileName() const { return wavFileName_; }
    // Empty: a clip without sound. A name without the extension ".wav" is
    // refused (false, message in error).
    bool SetWavFileName(const std::string& name, std::string& error);

    // Writes the clip to outputFile. The clip is made beside the output and
    // moves onto it only when complete, so a failure leaves an existing file
    // as it was. False with the message in error.
    bool WriteAvi(std::string& error);

private:
    bool WriteVideoStream(std::string& error);
    bool AddAudioStream(std::string& error);
    bool DrawFrame(TBitmap& frame, const TBitmap& picture);
    void ReleaseStreams();

    std::string wavFileName_;
    std::string workFile_;
    PAVIFILE work_ = nullptr;
    PAVISTREAM video_ = nullptr;  // editable copies held from writing until saving
    PAVISTREAM audio_ = nullptr;
    bool initialised_ = false;
};

}  // namespace vl::video
