/*
 * Builds an AVI clip from a list of pictures, one per frame, plus an optional WAV recording, using
 * the AVIFile API. WriteAvi checks the bitmaps. WriteVideoStream then draws each picture into a
 * width x height frame, turns it into an uncompressed DIB and writes it into a stream of a
 * temporary work file, and AddAudioStream takes the WAV's first stream. Both are held as editable
 * streams in video_ and audio_ until AVISaveVA writes them into a file beside the output.
 * ReleaseStreams then frees them and deletes the work file, and the saved file is repaired and
 * moved onto outputFile.
 */
#include "mediautil/video/uAviWriter.h"

#include "mediautil/video/AviRiff.h"
#include "mediautil/video/BmpFormat.h"
#include "soundkernel/libshared/uWorkFile.h"

#include <cmath>
#include <cstdio>

namespace vl::video {

namespace {

// The AVI file handler, named so that work files need no ".avi" extension.
const CLSID kAviFileHandler = {0x00020000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Turns the HRESULT of AVIFileOpenA on the WAV into text; any code not listed gets the generic
// message. The cast lets the cases be written as unsigned literals.
std::string AudioOpenMessage(HRESULT hr) {
    switch (uint32_t(hr)) {
        case 0x80040154u:
            return "According to the registry, the type of audio file specified in AVIFileOpen does not have a "
                   "handler to process it.";
        case 0x80044066u: return "The file could not be read, indicating a corrupt file or an unrecognized format.";
        case 0x80044067u: return "The file could not be opened because of insufficient memory.";
        case 0x8004406Du: return "A disk error occurred while reading the audio file.";
        case 0x8004406Fu: return "A disk error occurred while opening the audio file.";
        default: return "Unknown error opening audio file";
    }
}

// True only when the last dot comes after the last separator or drive colon and the rest equals
// ".wav" ignoring case: "C:\clips.v1\take" gives false, "take.WAV" gives true.
bool HasWavExtension(const std::string& name) {
    size_t dot = name.find_last_of('.');
    size_t sep = name.find_last_of("\\/:");
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return false;
    return lstrcmpiA(name.c_str() + dot, ".wav") == 0;
}

// The frame as a device-independent bitmap of the pixel format: the header
// (with its colour table) and the pixel rows.
bool FrameToDib(const TBitmap& frame, int bits, std::vector<uint8_t>& info, std::vector<uint8_t>& pixels,
                std::string& error) {
    BITMAP bm{};
    // GetObjectA fills bm with the bitmap's size; zero means the handle is not a bitmap.
    if (!frame.Handle() || !GetObjectA(frame.Handle(), sizeof bm, &bm)) {
        error = "Invalid bitmap";
        return false;
    }
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        error = "Invalid pixel format";
        return false;
    }
    bmp::TDibLayout L;
    // DibLayout supplies the header, colour-table and image sizes for these dimensions; nothing is
    // allocated if it refuses them.
    if (!bmp::DibLayout(bm.bmWidth, bm.bmHeight, bits, L)) {
        error = "Failed to retrieve bitmap info";
        return false;
    }
    // The colour table after the header starts zeroed; GetDIBits fills it for the 1, 4 and 8 bit
    // depths.
    info.assign(L.headerSize + L.colorTableSize, 0);
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    bih->biSize = L.headerSize;
    bih->biWidth = bm.bmWidth;
    // A positive height asks GetDIBits for bottom-up rows.
    bih->biHeight = bm.bmHeight;
    bih->biPlanes = 1;
    bih->biBitCount = WORD(bits);
    bih->biCompression = BI_RGB;
    bih->biSizeImage = L.imageSize;
    pixels.assign(L.imageSize, 0);
    // GetDIBits needs a device context. If none can be made, lines stays 0 and the check below
    // reports an invalid bitmap.
    HDC dc = CreateCompatibleDC(nullptr);
    int lines = dc ? GetDIBits(dc, frame.Handle(), 0, UINT(bm.bmHeight), pixels.data(),
                               reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS)
                   : 0;
    if (dc) DeleteDC(dc);
    // GetDIBits may rewrite the header; the stream format is ours.
    bih->biSize = L.headerSize;
    bih->biCompression = BI_RGB;
    bih->biSizeImage = L.imageSize;
    // Zero means the colour table has the full size for biBitCount.
    bih->biClrUsed = 0;
    bih->biClrImportant = 0;
    // A short copy returns fewer lines than the bitmap's rows, and a failed one returns 0.
    if (lines != bm.bmHeight) {
        error = "Invalid bitmap";
        return false;
    }
    return true;
}

}  // namespace

// r compares the two aspect ratios. Above 1 the picture is relatively wider and fills the width,
// otherwise it fills the height. A 400x200 picture in a 300x300 frame gives r = 2, 300x150 at top
// 75: {0,75,300,225}. A 100x200 picture gives r = 0.5: {75,0,225,300}.
RECT FitPicture(int32_t picW, int32_t picH, int32_t frameW, int32_t frameH) {
    // A non-positive size on either side yields the whole frame.
    if (picW <= 0 || picH <= 0 || frameW <= 0 || frameH <= 0) return RECT{0, 0, frameW, frameH};
    double r = (double(picW) / picH) / (double(frameW) / frameH);
    double dw = r > 1 ? frameW : frameW * r;
    double dh = r > 1 ? frameH / r : frameH;
    // Right and bottom are left+w and top+h, so the drawn size is exactly the rounded size.
    long w = std::lround(dw), h = std::lround(dh);
    long left = std::lround((frameW - dw) / 2), top = std::lround((frameH - dh) / 2);
    return RECT{left, top, left + w, top + h};
}

// AVIFileInit must precede every AVIFile call; initialised_ lets the destructor pair it with
// AVIFileExit.
TAviWriter::TAviWriter() {
    AVIFileInit();
    initialised_ = true;
}

// Streams and the work file are released before AVIFileExit, so no AVIFile object outlives the
// library's initialisation.
TAviWriter::~TAviWriter() {
    ReleaseStreams();
    Bitmaps.clear();
    if (initialised_) AVIFileExit();
}

bool TAviWriter::SetWavFileName(const std::string& name, std::string& error) {
    // A name equal to the current one ignoring case is accepted unchecked. An empty name below
    // clears the sound.
    if (lstrcmpiA(name.c_str(), wavFileName_.c_str()) == 0) return true;
    if (!name.empty() && !HasWavExtension(name)) {
        error = "WavFileName must name a file with the .wav extension";
        return false;
    }
    wavFileName_ = name;
    return true;
}

// Pointers are nulled and the path cleared, so a second call finds nothing to free.
void TAviWriter::ReleaseStreams() {
    if (video_) AVIStreamRelease(video_);
    if (audio_) AVIStreamRelease(audio_);
    video_ = audio_ = nullptr;
    if (work_) {
        // AVIFileRelease returns the remaining reference count. Releasing until it reaches zero
        // closes the work file before DeleteFileA removes it.
        while (AVIFileRelease(work_) > 0) {
        }
        work_ = nullptr;
    }
    if (!workFile_.empty()) DeleteFileA(workFile_.c_str());
    workFile_.clear();
}

bool TAviWriter::DrawFrame(TBitmap& frame, const TBitmap& picture) {
    if (stretch) {
        frame.Fill(kStretchBackground);
        return frame.StretchDraw(picture, FitPicture(picture.Width(), picture.Height(), frame.Width(), frame.Height()));
    }
    frame.Fill(picture.TopLeftColor());
    if (frame.Draw(picture, 0, 0)) return true;
    return frame.StretchDraw(picture, RECT{0, 0, frame.Width(), frame.Height()});
}

bool TAviWriter::WriteVideoStream(std::string& error) {
    // A work file of its own in the temporary folder: two writers (in this
    // process or another) never share one.
    char tmp[MAX_PATH];
    // GetTempPathA returns 0 on failure, or the size it needs when the buffer is too small, so
    // both are refused.
    DWORD n = GetTempPathA(sizeof tmp, tmp);
    TWorkFile reserve;
    if (n == 0 || n >= sizeof tmp || !reserve.CreateBeside(std::string(tmp, n) + "~AWTemp.avi")) {
        error = "Failed to create AVI video work file";
        return false;
    }
    workFile_ = reserve.Path();
    reserve.Discard();
    if (FAILED(AVIFileOpenA(&work_, workFile_.c_str(), OF_CREATE | OF_WRITE | OF_SHARE_DENY_WRITE,
                            const_cast<CLSID*>(&kAviFileHandler)))) {
        // Nulled so ReleaseStreams does not release a file that never opened.
        work_ = nullptr;
        error = "Failed to create AVI video work file";
        return false;
    }

    TBitmap frame;
    AVISTREAMINFOA si{};
    si.fccType = streamtypeVIDEO;
    // The rate is dwRate/dwScale frames per second: frameTime 500 gives 1000/500 = 2 frames a
    // second.
    si.dwScale = DWORD(frameTime);
    si.dwRate = 1000;
    // -1 asks for the default quality.
    si.dwQuality = DWORD(-1);
    SetRect(&si.rcFrame, 0, 0, width, height);
    PAVISTREAM stream = nullptr;
    // frameTime is checked here so a zero or negative scale never reaches the stream header.
    if (frameTime <= 0 || !frame.Create(width, height) || FAILED(AVIFileCreateStreamA(work_, &stream, &si))) {
        error = "Failed to create AVI video stream";
        return false;
    }

    bool ok = true;
    std::vector<uint8_t> info, pixels;
    for (size_t i = 0; ok && i < Bitmaps.size(); ++i) {
        // The one frame bitmap is reused; DrawFrame fills it first, so nothing of the previous
        // picture remains.
        DrawFrame(frame, *Bitmaps[i]);
        ok = FrameToDib(frame, int(pixelFormat), info, pixels, error);
        // The format is set once, from the first frame. Every frame has the same size and depth,
        // so later headers match it.
        if (ok && i == 0 && FAILED(AVIStreamSetFormat(stream, 0, info.data(), LONG(info.size())))) {
            error = "Failed to set AVI stream format";
            ok = false;
        }
        if (!ok) break;
        // Each uncompressed frame is written at position i as its own key frame.
        HRESULT hr = AVIStreamWrite(stream, LONG(i), 1, pixels.data(), LONG(pixels.size()), AVIIF_KEYFRAME,
                                    nullptr, nullptr);
        if (FAILED(hr)) {
            char code[9];
            // Eight hex digits plus the terminator fill code exactly.
            std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(hr));
            error = std::string("Failed to add frame to AVI. Err=") + code;
            ok = false;
        }
    }
    // video_ takes a reference of its own, so the local stream is released whether this succeeds
    // or not.
    if (ok && FAILED(CreateEditableStream(&video_, stream))) {
        video_ = nullptr;
        error = "Could not create Video Stream";
        ok = false;
    }
    AVIStreamRelease(stream);
    return ok;
}

bool TAviWriter::AddAudioStream(std::string& error) {
    PAVIFILE file = nullptr;
    // A null handler lets AVIFile pick one from the file; OF_SHARE_DENY_NONE leaves the WAV open
    // to others.
    HRESULT hr = AVIFileOpenA(&file, wavFileName_.c_str(), OF_READ | OF_SHARE_DENY_NONE, nullptr);
    if (FAILED(hr)) {
        error = AudioOpenMessage(hr);
        return false;
    }
    PAVISTREAM stream = nullptr;
    // Type 0 and index 0 select the first stream of any type.
    bool ok = SUCCEEDED(AVIFileGetStream(file, &stream, 0, 0));
    if (!ok) {
        error = "Unable to get audio stream";
    } else {
        ok = SUCCEEDED(CreateEditableStream(&audio_, stream));
        if (!ok) {
            audio_ = nullptr;
            error = "Failed to create editable AVI audio stream";
        }
        AVIStreamRelease(stream);
    }
    // The file goes after the stream; audio_ keeps its own reference.
    AVIFileRelease(file);
    return ok;
}

bool TAviWriter::WriteAvi(std::string& error) {
    if (Bitmaps.empty()) {
        error = "No bitmaps on the Bitmaps list";
        return false;
    }
    for (size_t i = 0; i < Bitmaps.size(); ++i) {
        if (!Bitmaps[i] || !Bitmaps[i]->Handle()) {
            error = "Bitmaps[" + std::to_string(i) + "] is not a TBitmap";
            return false;
        }
    }
    // Without a sound name audio_ stays null and AddAudioStream is never called.
    bool ok = WriteVideoStream(error) && (wavFileName_.empty() || AddAudioStream(error));
    TWorkFile out;
    if (ok) {
        // When audio_ is null the count of 1 makes AVISaveVA use only the first entry.
        PAVISTREAM streams[2] = {video_, audio_};
        AVICOMPRESSOPTIONS options[2] = {};
        LPAVICOMPRESSOPTIONS pointers[2] = {&options[0], &options[1]};
        ok = out.CreateBeside(outputFile) &&
             SUCCEEDED(AVISaveVA(out.Path().c_str(), const_cast<CLSID*>(&kAviFileHandler), nullptr,
                                 audio_ ? 2 : 1, streams, pointers));
        if (!ok) error = "Unable to write output file";
    }
    // Runs on success and failure alike, so the work file is deleted in both cases.
    ReleaseStreams();
    // The platform's writer may store chunk counts as audio lengths; the
    // clip is put right before anyone sees it.
    if (ok && !(avi::RepairAviFile(out.Path()) && out.MoveOnto(outputFile))) {
        error = "Unable to write output file";
        ok = false;
    }
    return ok;
}

}  // namespace vl::video
