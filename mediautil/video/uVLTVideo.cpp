// Exports of VLTVideo.dll. The checks before the writer return their own
// codes; every failure of the writer returns 3 with its message.
#include "mediautil/video/uVLTVideo.h"

#include "mediautil/video/BmpFormat.h"
#include "mediautil/video/uAviWriter.h"
#include "soundkernel/libshared/uWorkFile.h"

#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

using namespace vl;
using namespace vl::video;

namespace vl::video {

// 12 gives "VLTV12.bmp"; a negative number keeps its sign: -3 gives "VLTV-3.bmp".
std::string CaptureFileName(int32_t number) { return "VLTV" + std::to_string(number) + ".bmp"; }

}  // namespace vl::video

namespace {

// The writer of the running call; the library serves one call at a time.
std::mutex gCallLock;
std::unique_ptr<TAviWriter> gWriter;

// One text shared by every target failure, all reported as code 3.
const char kCantCreateAvi[] = "Cant create Avifile.";

// The caller's text holds 256 characters.
void SetErrorText(char** text, const std::string& message) {
    // A null pointer or a null buffer means no text is written.
    if (!text || !*text) return;
    // At most 255 characters plus the terminator fill the 256; longer messages are cut.
    size_t n = std::min<size_t>(message.size(), 255);
    message.copy(*text, n);
    (*text)[n] = '\0';
}

// Outcome of one step. It is true only for ERR_OK, so steps chain with "if (c)" and the first
// failure's code and message are kept.
struct TCheck {
    int32_t code = ERR_OK;
    std::string message;
    bool writerFailed = false;  // the writer itself failed (a larger frame may help)
    explicit operator bool() const { return code == ERR_OK; }
};

TCheck Fail(int32_t code, const std::string& message) { return TCheck{code, message}; }

bool FileExists(const char* path) {
    if (!path || !*path) return false;
    // A directory does not count as a file.
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Opened for reading and writing and closed again: nothing in the file changes.
bool CanOpenReadWrite(const char* path) {
    // OPEN_EXISTING never creates the file. The sharing flags let the test pass while others hold
    // it open for reading or writing.
    HANDLE h = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

// Existence is tested first, so a missing file (4) and an unopenable one (1) get distinct codes.
TCheck CheckSoundFile(const char* wav) {
    if (!FileExists(wav)) return Fail(ERR_SOUND_FILE_NOT_EXISTS, "The sound file does not exist.");
    if (!CanOpenReadWrite(wav)) return Fail(ERR_OPEN_SOUND_FILE, "The sound file cannot be opened.");
    return {};
}

TCheck CheckPictureFile(const std::string& bmp) {
    if (!FileExists(bmp.c_str())) return Fail(ERR_BMP_FILE_NOT_EXISTS, "A picture file does not exist.");
    if (!CanOpenReadWrite(bmp.c_str())) return Fail(ERR_OPEN_BMP_FILE, "A picture file cannot be opened.");
    return {};
}

// The clip must be creatable in its folder, and an existing file of that name
// replaceable, before any work starts. The file itself is left alone: the
// finished clip replaces it, and a failure keeps it. A source is never its
// own target.
TCheck CheckTarget(const char* avi) {
    if (!avi || !*avi) return Fail(ERR_AVI_FILE_CREATION, kCantCreateAvi);
    DWORD a = GetFileAttributesA(avi);
    if (a != INVALID_FILE_ATTRIBUTES) {
        if (a & FILE_ATTRIBUTE_DIRECTORY) return Fail(ERR_AVI_FILE_CREATION, kCantCreateAvi);
        // An existing target must open for writing now, so the call fails with code 3 before any
        // picture is loaded.
        HANDLE h = CreateFileA(avi, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return Fail(ERR_AVI_FILE_CREATION, kCantCreateAvi);
        CloseHandle(h);
    }
    TWorkFile probe;
    // A work file made beside the target shows the folder takes new files.
    if (!probe.CreateBeside(avi)) return Fail(ERR_AVI_FILE_CREATION, kCantCreateAvi);
    return {};
}

TCheck CheckNotASource(const char* avi, const std::vector<std::string>& sources) {
    for (const std::string& s : sources)
        if (SameFile(avi, s)) return Fail(ERR_AVI_FILE_CREATION, kCantCreateAvi);
    return {};
}

// Stops at the first picture that will not load; those already loaded stay in w.Bitmaps and go
// with the writer.
TCheck LoadPictures(TAviWriter& w, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        auto pic = std::make_unique<TBitmap>();
        if (!pic->LoadFromFile(name)) return Fail(ERR_LOAD_BMP_FILE, "A picture file cannot be loaded as a bitmap.");
        w.Bitmaps.push_back(std::move(pic));
    }
    return {};
}

// One attempt of the writer; gWriter lives only during it.
TCheck WriteClip(const char* wav, const char* avi, const std::vector<std::string>& pictures, int32_t frameTime,
                 bool stretch, int32_t height, int32_t width, bool frameFromPicture) {
    // A fresh writer for each attempt, so no bitmap or stream carries over from an earlier one.
    gWriter = std::make_unique<TAviWriter>();
    TAviWriter& w = *gWriter;
    w.frameTime = frameTime;
    w.stretch = stretch;
    TCheck c = LoadPictures(w, pictures);
    std::string error;
    if (c && !w.SetWavFileName(wav, error)) c = Fail(ERR_AVI_FILE_CREATION, error);
    if (c) {
        w.outputFile = avi;
        // When frameFromPicture is set, the frame takes the first picture's size. MakeAVI passes
        // one picture, which has loaded by this point.
        w.height = frameFromPicture ? w.Bitmaps[0]->Height() : height;
        w.width = frameFromPicture ? w.Bitmaps[0]->Width() : width;
        w.pixelFormat = TPixelFormat::pf24bit;
        // Only a failed WriteAvi sets writerFailed, which is what lets MakeAVIEx retry.
        if (!w.WriteAvi(error)) {
            c = Fail(ERR_AVI_FILE_CREATION, error);
            c.writerFailed = true;
        }
    }
    // Reset on every path, so gWriter is empty between calls.
    gWriter.reset();
    return c;
}

int32_t Finish(const TCheck& c, char** errorText) {
    // On success the caller's buffer is left untouched.
    if (!c) SetErrorText(errorText, c.message);
    return c.code;
}

// The bytes go into a work file beside path and move onto it only when fully written. put catches
// a short write.
bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
    TWorkFile work;
    if (!work.CreateBeside(path)) return false;
    HANDLE h = CreateFileA(work.Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &put, nullptr) && put == bytes.size();
    // CloseHandle comes first in the expression, so it runs even after a failed write.
    ok = CloseHandle(h) && ok;
    return ok && work.MoveOnto(path);
}

}  // namespace

extern "C" {

// The checks run in order: sound file, picture, target, then that the target is neither source.
// Only then is the one picture written as a single 1000 ms frame, unstretched, with the frame size
// taken from the picture. The first failing step's code is returned.
int32_t __stdcall MakeAVI(int32_t, const char* wav, const char* bmp, const char* avi, char** errorText) {
    std::lock_guard<std::mutex> lock(gCallLock);
    TCheck c;
    try {
        // A null bmp becomes an empty name, which FileExists rejects, so the result is code 5.
        std::string picture = bmp ? bmp : "";
        c = CheckSoundFile(wav);
        if (c) c = CheckPictureFile(picture);
        if (c) c = CheckTarget(avi);
        if (c) c = CheckNotASource(avi, {wav, picture});
        if (c) c = WriteClip(wav, avi, {picture}, 1000, false, 0, 0, true);
    } catch (...) {
        gWriter.reset();
        c = Fail(ERR_GENERAL_ERROR, "General error.");
    }
    return Finish(c, errorText);
}

int32_t __stdcall MakeAVIEx(int32_t, const char* wav, const char* avi, const TPictureListRecord* pictures,
                            char** errorText) {
    std::lock_guard<std::mutex> lock(gCallLock);
    TCheck c;
    try {
        c = CheckSoundFile(wav);
        if (c) c = CheckTarget(avi);
        std::vector<std::string> names;
        if (c && !ReadPictureNames(pictures, names))
            c = Fail(ERR_GIVEN_BMP_FILE_ARRAY, "The picture list is damaged or holds an empty name.");
        try {
            for (size_t i = 0; c && i < names.size(); ++i) c = CheckPictureFile(names[i]);
            if (c) {
                // The WAV is added for the source comparison only and removed again, so it is
                // never loaded as a picture.
                names.push_back(wav);
                c = CheckNotASource(avi, names);
                names.pop_back();
            }
        } catch (...) {
            c = Fail(ERR_GENERAL_ERROR, "General error.");
        }
        // A writer failure may come from a frame size a codec does not take;
        // each further attempt makes the frame 1 % larger.
        for (int k = 0; c && k < kMakeAttempts; ++k) {
            // k = 0, 1, 2 scale by 1.00, 1.01 and 1.02: 240x320 becomes 240x320, then 242x323,
            // then 245x326.
            double s = 1.0 + 0.01 * k;
            // Only the value 1 means stretched.
            TCheck attempt = WriteClip(wav, avi, names, pictures->frameTime, pictures->stretch == 1,
                                       int32_t(std::lround(pictures->height * s)),
                                       int32_t(std::lround(pictures->width * s)), false);
            // Stops on success, on a failure that did not come from the writer (a larger frame
            // cannot change it), or on the last attempt; that attempt's result is returned.
            if (attempt || !attempt.writerFailed || k + 1 == kMakeAttempts) {
                c = attempt;
                break;
            }
        }
    } catch (...) {
        gWriter.reset();
        c = Fail(ERR_GENERAL_ERROR, "General error.");
    }
    return Finish(c, errorText);
}

// Copies the whole window, frame included, into a 24-bit bottom-up DIB section and saves it as a
// numbered bitmap in the temporary folder. Every failure returns silently, including an exception.
void __stdcall CaptureScreen(int32_t number, HWND window) {
    std::lock_guard<std::mutex> lock(gCallLock);
    try {
        RECT r;
        if (!window || !IsWindow(window) || !GetWindowRect(window, &r)) return;
        int32_t w = r.right - r.left, h = r.bottom - r.top;
        bmp::TDibLayout L;
        if (!bmp::DibLayout(w, h, 24, L)) return;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = h;  // bottom-up, as the file stores it
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        // bits points at the section's pixel memory, which BitBlt fills through mem.
        HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!dib || !bits) {
            if (dib) DeleteObject(dib);
            return;
        }
        bool ok = false;
        HDC wdc = GetWindowDC(window);
        if (wdc) {
            HDC mem = CreateCompatibleDC(wdc);
            if (mem) {
                HGDIOBJ old = SelectObject(mem, dib);
                ok = old && BitBlt(mem, 0, 0, w, h, wdc, 0, 0, SRCCOPY);
                // The old object is selected back before DeleteDC, so dib is no longer selected
                // when it is deleted later.
                if (old) SelectObject(mem, old);
                DeleteDC(mem);
            }
            ReleaseDC(window, wdc);
        }
        // GdiFlush makes sure the blit has reached bits before MakeBmp24 reads them.
        GdiFlush();
        if (ok) {
            // The temporary folder: every user can write there.
            char folder[MAX_PATH];
            DWORD n = GetTempPathA(sizeof folder, folder);
            // The same limits as GetTempPathA elsewhere: 0 is failure, and a value of at least the
            // buffer size means the path did not fit.
            if (n > 0 && n < sizeof folder)
                WriteFileReplacing(std::string(folder, n) + CaptureFileName(number),
                                   bmp::MakeBmp24(w, h, static_cast<const uint8_t*>(bits)));
        }
        // The section is deleted whether or not the file was written.
        DeleteObject(dib);
    } catch (...) {
    }
}

}  // extern "C"
