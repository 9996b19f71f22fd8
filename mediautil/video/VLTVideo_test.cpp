// VLTVideo.dll through its exports, and TAviWriter itself: clips built from
// pictures and WAV files of the test are read back through AVIFile and by
// walking their chunks; failures leave an existing clip as it was.
#include "mediautil/video/AviRiff.h"
#include "mediautil/video/BmpFormat.h"
#include "mediautil/video/PictureList.h"
#include "mediautil/video/uAviWriter.h"
#include "soundkernel/libshared/testing/Library.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <windows.h>
#include <mmreg.h>
#include <msacm.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using vl::test::Bytes;
using vl::test::Exists;
using vl::test::Put32;
using vl::test::ReadAll;
using vl::test::WriteAll;
using vl::video::TPictureListRecord;
using MakeAviFn = int32_t(__stdcall*)(int32_t, const char*, const char*, const char*, char**);
using MakeAviExFn = int32_t(__stdcall*)(int32_t, const char*, const char*, const TPictureListRecord*, char**);
using CaptureFn = void(__stdcall*)(int32_t, HWND);

// Members initialise in declaration order, so the library is loaded before the three exports are
// looked up by name; SetUp fails each test when any of them is null.
struct Lib {
    vl::test::TLibrary dll{"VLTVideo.dll"};
    MakeAviFn make = dll.Get<MakeAviFn>("MakeAVI");
    MakeAviExFn makeEx = dll.Get<MakeAviExFn>("MakeAVIEx");
    CaptureFn capture = dll.Get<CaptureFn>("CaptureScreen");
};

// Function-local static: loaded on first use and shared by every test in the process.
Lib& L() {
    static Lib lib;
    return lib;
}

void Remove(const std::string& p) {
    // Attributes are cleared first because a read-only file cannot be deleted.
    SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(p.c_str());
}

// A 24-bit picture whose pixel colours come from fn(x, y) (y from the top).
void WritePicture(const std::string& path, int w, int h, const std::function<COLORREF(int, int)>& fn) {
    // Rows are stored bottom-up, so the top row y = 0 of a 240-row picture lands at row 239, with
    // bytes in blue, green, red order.
    uint32_t row = vl::bmp::RowBytes(w, 24);
    Bytes rows(size_t(row) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            COLORREF c = fn(x, y);
            uint8_t* p = &rows[size_t(h - 1 - y) * row + size_t(x) * 3];
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    WriteAll(path, vl::bmp::MakeBmp24(w, h, rows.data()));
}

void WriteSolid(const std::string& path, int w, int h, COLORREF c) {
    WritePicture(path, w, h, [c](int, int) { return c; });
}

// The RIFF size is written as 0, then patched once all chunks are in place to the total length
// minus the 8-byte RIFF header. A fact chunk with the sample count is added only when factSamples
// is nonzero.
Bytes WavFile(const void* fmt, uint32_t fmtSize, const Bytes& data, uint32_t factSamples) {
    Bytes b = {'R', 'I', 'F', 'F'};
    Put32(b, 0);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(b, fmtSize);
    const auto* f = static_cast<const uint8_t*>(fmt);
    b.insert(b.end(), f, f + fmtSize);
    if (factSamples) {
        b.insert(b.end(), {'f', 'a', 'c', 't'});
        Put32(b, 4);
        Put32(b, factSamples);
    }
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    Put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    uint32_t riff = uint32_t(b.size() - 8);
    for (int i = 0; i < 4; ++i) b[4 + i] = uint8_t(riff >> (8 * i));
    return b;
}

std::vector<int16_t> Tone(int rate, int seconds) {
    std::vector<int16_t> s(size_t(rate) * seconds);
    // An amplitude of 9000 keeps every sample well inside the 16-bit range.
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(9000 * std::sin(double(i) * 0.07));
    return s;
}

// 16-bit mono PCM; returns the sound bytes.
Bytes WritePcmWav(const std::string& path, int rate, int seconds) {
    std::vector<int16_t> s = Tone(rate, seconds);
    Bytes data(reinterpret_cast<uint8_t*>(s.data()), reinterpret_cast<uint8_t*>(s.data() + s.size()));
    // Fields in order: format tag, channels, sample rate, bytes per second, block align, bits per
    // sample, extra size. Only the first 16 bytes go into the fmt chunk.
    WAVEFORMATEX fmt{WAVE_FORMAT_PCM, 1, DWORD(rate), DWORD(rate) * 2, 2, 16, 0};
    WriteAll(path, WavFile(&fmt, 16, data, 0));
    // rate * seconds * 2 bytes, for example 8000 * 5 * 2 = 80000.
    return data;
}

// GSM 6.10 at 11025 Hz encoded by the platform's ACM; returns the sound bytes.
Bytes WriteGsmWav(const std::string& path, int seconds) {
    const int rate = 11025;
    std::vector<int16_t> s = Tone(rate, seconds);
    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, rate, rate * 2, 2, 16, 0};
    GSM610WAVEFORMAT gsm{};
    // The format fields as the test sets them: 65-byte blocks of 320 samples each, and 2 extra
    // bytes holding the samples per block.
    gsm.wfx = {WAVE_FORMAT_GSM610, 1, rate, 2239, 65, 0, 2};
    gsm.wSamplesPerBlock = 320;
    HACMSTREAM st = nullptr;
    // An empty result means ACM could not convert; the test asserts that it is not empty.
    if (acmStreamOpen(&st, nullptr, &pcm, &gsm.wfx, nullptr, 0, 0, 0) != 0) return {};
    // The output buffer holds as many bytes as there are samples, which is half the PCM input and
    // far more than blocks of 65 bytes per 320 samples need.
    Bytes out(s.size(), 0);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = reinterpret_cast<BYTE*>(s.data());
    h.cbSrcLength = DWORD(s.size() * 2);
    h.pbDst = out.data();
    h.cbDstLength = DWORD(out.size());
    acmStreamPrepareHeader(st, &h, 0);
    // Converts whole blocks only; samples left over after the last full block are dropped.
    MMRESULT r = acmStreamConvert(st, &h, ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START);
    acmStreamUnprepareHeader(st, &h, 0);
    acmStreamClose(st, 0);
    if (r != 0) return {};
    out.resize(h.cbDstLengthUsed);
    // The fact sample count is whole blocks times 320 samples.
    WriteAll(path, WavFile(&gsm, sizeof gsm, out, DWORD(out.size() / 65 * 320)));
    return out;
}

// What AVIFile and the chunks say about a clip.
struct Clip {
    bool opened = false;
    DWORD streams = 0;
    AVISTREAMINFOA video{}, audio{};
    bool hasAudio = false;
    std::vector<Bytes> frames;  // 24-bit bottom-up pixel rows
    BITMAPINFOHEADER format{};
    vl::avi::TAviLayout layout;
};

// Reads the clip twice, once through AVIFile between AVIFileInit and AVIFileExit, and once as raw
// bytes walked by InspectAvi. When the open fails, opened stays false but the chunk layout is
// still filled.
Clip ReadClip(const std::string& path) {
    Clip c;
    AVIFileInit();
    PAVIFILE f = nullptr;
    if (SUCCEEDED(AVIFileOpenA(&f, path.c_str(), OF_READ | OF_SHARE_DENY_NONE, nullptr))) {
        c.opened = true;
        AVIFILEINFOA fi{};
        AVIFileInfoA(f, &fi, sizeof fi);
        c.streams = fi.dwStreams;
        PAVISTREAM s = nullptr;
        if (SUCCEEDED(AVIFileGetStream(f, &s, streamtypeVIDEO, 0))) {
            AVIStreamInfoA(s, &c.video, sizeof c.video);
            LONG size = sizeof c.format;
            AVIStreamReadFormat(s, 0, &c.format, &size);
            for (DWORD i = 0; i < c.video.dwLength; ++i) {
                // Each frame buffer starts at the format's image size and is cut back to the bytes
                // actually read.
                Bytes frame(c.format.biSizeImage);
                LONG got = 0;
                AVIStreamRead(s, LONG(i), 1, frame.data(), LONG(frame.size()), &got, nullptr);
                frame.resize(size_t(got));
                c.frames.push_back(frame);
            }
            AVIStreamRelease(s);
        }
        if (SUCCEEDED(AVIFileGetStream(f, &s, streamtypeAUDIO, 0))) {
            c.hasAudio = true;
            AVIStreamInfoA(s, &c.audio, sizeof c.audio);
            AVIStreamRelease(s);
        }
        AVIFileRelease(f);
    }
    AVIFileExit();
    Bytes b = ReadAll(path);
    c.layout = vl::avi::InspectAvi(
        [&](uint64_t off, void* buf, size_t n) {
            // The reader hands InspectAvi only ranges inside the file and returns false for
            // anything past its end.
            if (off + n > b.size()) return false;
            memcpy(buf, b.data() + off, n);
            return true;
        },
        b.size());
    return c;
}

// Frames are bottom-up, so pixel (10, 10) of a 320 x 240 frame is at row 229, byte 229 * 960 + 30.
// A pixel beyond the frame's bytes gives CLR_INVALID, and at() throws for a frame index that does
// not exist.
COLORREF FramePixel(const Clip& c, size_t frame, int x, int y) {
    int w = c.format.biWidth, h = c.format.biHeight;
    uint32_t row = vl::bmp::RowBytes(w, 24);
    const Bytes& f = c.frames.at(frame);
    size_t at = size_t(h - 1 - y) * row + size_t(x) * 3;
    if (at + 3 > f.size()) return CLR_INVALID;
    return RGB(f[at + 2], f[at + 1], f[at]);
}

// The first stream of type auds in the chunk walk, or null when there is none.
const vl::avi::TStreamSummary* AudioSummary(const Clip& c) {
    for (const auto& s : c.layout.streams)
        if (s.fccType == vl::avi::FourCC("auds")) return &s;
    return nullptr;
}

// Work files a call leaves behind (the test folder is the temporary folder).
int StrayWorkFiles() { return vl::test::CountFiles("~vl*.tmp"); }

// A picture list as the recorder hands it over.
struct PictureList {
    // pointers point into names, array points into pointers, and record points at array. The
    // object must therefore stay where it was built, because a copy would still point into the
    // original's members. Members initialise in declaration order, so names is moved in before the
    // pointers are taken.
    std::vector<std::string> names;
    std::vector<const char*> pointers;
    SAFEARRAY array{};
    TPictureListRecord record{};
    PictureList(std::vector<std::string> n, int32_t frameTime, int32_t height, int32_t width, int32_t stretch)
        : names(std::move(n)) {
        for (const auto& s : names) pointers.push_back(s.c_str());
        array.cDims = 1;
        array.cbElements = sizeof(char*);
        array.pvData = pointers.data();
        array.rgsabound[0].cElements = ULONG(pointers.size());
        // Same field order as TPictureListRecord: frame time, count, height, width, stretch,
        // names.
        record = {frameTime, int32_t(names.size()), height, width, stretch, &array};
    }
};

class VLTVideo : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(L().make && L().makeEx && L().capture);
        // Work files and captures land in the test's own folder.
        folder = vl::test::Here("");
        SetEnvironmentVariableA("TMP", folder.c_str());
        SetEnvironmentVariableA("TEMP", folder.c_str());
        // The DLL receives the address of errorPtr. ErrorText reads up to the first zero byte, so
        // a text the DLL never terminated would read back as 256 characters.
        error.assign(256, ' ');
        errorPtr = error.data();
    }
    // Every test must leave no work files in its folder.
    void TearDown() override { EXPECT_EQ(StrayWorkFiles(), 0); }
    std::string ErrorText() const { return std::string(error.c_str()); }

    std::string folder;
    std::string error;
    char* errorPtr = nullptr;
};

// Allows 8 steps per channel, for pixels of pictures that were drawn scaled.
bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 8 && std::abs(GetGValue(a) - GetGValue(b)) <= 8 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 8;
}

const COLORREF kRed = RGB(220, 20, 20), kGreen = RGB(20, 200, 40), kBlue = RGB(30, 40, 210),
               kYellow = RGB(230, 220, 30), kWhite = RGB(255, 255, 255);

// Left half red above green, right half blue above yellow; with w = 320, x = 159 is left and x =
// 160 is right.
COLORREF Quadrants(int x, int y, int w, int h) {
    return x < w / 2 ? (y < h / 2 ? kRed : kGreen) : (y < h / 2 ? kBlue : kYellow);
}

TEST_F(VLTVideo, MakeAviOnePictureWithFiveSecondsOfSound) {
    Bytes sound = WritePcmWav("five.wav", 8000, 5);
    WritePicture("quad.bmp", 320, 240, [](int x, int y) { return Quadrants(x, y, 320, 240); });
    WriteAll("clip.avi", Bytes(100, 'o'));  // an older clip: replaced
    ASSERT_EQ(L().make(0, "five.wav", "quad.bmp", "clip.avi", &errorPtr), 0) << ErrorText();

    Clip c = ReadClip("clip.avi");
    ASSERT_TRUE(c.opened);
    ASSERT_TRUE(c.layout.valid) << c.layout.error;
    EXPECT_EQ(c.streams, 2u);
    EXPECT_EQ(c.video.dwLength, 1u);
    // The single-picture clip must have a video scale and rate of 1000 each.
    EXPECT_EQ(c.video.dwScale, 1000u);
    EXPECT_EQ(c.video.dwRate, 1000u);
    EXPECT_EQ(c.format.biWidth, 320);
    EXPECT_EQ(c.format.biHeight, 240);
    EXPECT_EQ(c.format.biBitCount, 24);
    ASSERT_EQ(c.frames.size(), 1u);
    // Includes the pixels on both sides of the quadrant edges, which must match exactly because
    // the picture is frame-sized.
    for (auto [x, y] : {std::pair{10, 10}, {300, 10}, {10, 230}, {300, 230}, {159, 119}, {160, 120}})
        EXPECT_EQ(FramePixel(c, 0, x, y), Quadrants(x, y, 320, 240)) << x << "," << y;
    // Five seconds of sound: 40000 samples of 2 bytes.
    ASSERT_TRUE(c.hasAudio);
    // 8000 samples per second for 5 seconds give 40000 samples.
    EXPECT_EQ(c.audio.dwLength, 40000u);
    EXPECT_DOUBLE_EQ(double(c.audio.dwLength) * c.audio.dwScale / c.audio.dwRate, 5.0);
    const auto* a = AudioSummary(c);
    ASSERT_NE(a, nullptr);
    // The audio chunk bytes must equal the 80000 bytes of the WAV data.
    EXPECT_EQ(a->bytes, sound.size());
    EXPECT_EQ(a->length, 40000u);
    EXPECT_TRUE(c.layout.patches.empty());
    // The RIFF chunk must end exactly at the end of the file.
    EXPECT_EQ(c.layout.riffEnd, c.layout.fileSize);
}

TEST_F(VLTVideo, MakeAviExThreePicturesWithGsmSound) {
    Bytes sound = WriteGsmWav("gsm.wav", 6);
    ASSERT_FALSE(sound.empty());
    WriteSolid("one.bmp", 320, 240, kRed);
    WriteSolid("two.bmp", 200, 100, kGreen);  // wider than the frame: bands above and below
    WriteSolid("three.bmp", 120, 240, kBlue);  // narrower: bands left and right
    // Frame time 2000 ms, a 320 x 240 frame, stretch 1 so each picture is fitted.
    PictureList list({"one.bmp", "two.bmp", "three.bmp"}, 2000, 240, 320, 1);
    ASSERT_EQ(L().makeEx(0, "gsm.wav", "three.avi", &list.record, &errorPtr), 0) << ErrorText();

    Clip c = ReadClip("three.avi");
    ASSERT_TRUE(c.opened);
    ASSERT_TRUE(c.layout.valid) << c.layout.error;
    EXPECT_EQ(c.streams, 2u);
    // 2000 ms a frame: 0.5 frames per second.
    EXPECT_EQ(c.video.dwScale, 2000u);
    EXPECT_EQ(c.video.dwRate, 1000u);
    ASSERT_EQ(c.frames.size(), 3u);
    EXPECT_EQ(c.format.biWidth, 320);
    EXPECT_EQ(c.format.biHeight, 240);
    EXPECT_TRUE(Near(FramePixel(c, 0, 160, 120), kRed));
    // 200 x 100 fitted into 320 x 240: 320 x 160 at (0, 40).
    EXPECT_EQ(FramePixel(c, 1, 160, 20), kWhite);
    // Just inside the green band, which spans rows 40 to 199.
    EXPECT_TRUE(Near(FramePixel(c, 1, 2, 42), kGreen));
    EXPECT_TRUE(Near(FramePixel(c, 1, 317, 197), kGreen));
    EXPECT_EQ(FramePixel(c, 1, 160, 220), kWhite);
    // 120 x 240: 120 wide, centred.
    EXPECT_EQ(FramePixel(c, 2, 50, 120), kWhite);
    // (320 - 120) / 2 = 100, so the blue picture spans columns 100 to 219 and columns 50 and 270
    // stay white.
    EXPECT_TRUE(Near(FramePixel(c, 2, 160, 120), kBlue));
    EXPECT_EQ(FramePixel(c, 2, 270, 120), kWhite);
    // The sound as the WAV holds it, in blocks of 65 bytes.
    ASSERT_TRUE(c.hasAudio);
    const auto* a = AudioSummary(c);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->bytes, sound.size());
    // The sample size is the 65-byte block, so the length in samples equals the number of blocks.
    EXPECT_EQ(a->sampleSize, 65u);
    EXPECT_EQ(a->length, sound.size() / 65);
    EXPECT_EQ(c.audio.dwLength, sound.size() / 65);
}

TEST_F(VLTVideo, UnscaledPicturesSitTopLeftOnTheirCornerColour) {
    WritePcmWav("short.wav", 8000, 1);
    WritePicture("small.bmp", 100, 50, [](int x, int y) { return x < 50 ? kYellow : kBlue; });
    // Stretch 0 draws the 100 x 50 picture unscaled into a 160 x 120 frame.
    PictureList list({"small.bmp"}, 1000, 120, 160, 0);
    ASSERT_EQ(L().makeEx(0, "short.wav", "small.avi", &list.record, &errorPtr), 0) << ErrorText();
    Clip c = ReadClip("small.avi");
    ASSERT_EQ(c.frames.size(), 1u);
    EXPECT_EQ(FramePixel(c, 0, 10, 10), kYellow);
    EXPECT_EQ(FramePixel(c, 0, 90, 10), kBlue);
    EXPECT_EQ(FramePixel(c, 0, 150, 100), kYellow);  // outside the picture: its top-left colour
}

// An 8-bit picture with a two-colour table (left half colour 0, right half
// colour 1), and a 24-bit picture stored top row first.
Bytes PalettePicture(int w, int h, COLORREF c0, COLORREF c1) {
    uint32_t row = vl::bmp::RowBytes(w, 8);
    Bytes b = {'B', 'M'};
    Put32(b, 14 + 40 + 8 + row * h);
    Put32(b, 0);
    Put32(b, 14 + 40 + 8);
    Bytes hdr;
    Put32(hdr, 40);
    Put32(hdr, uint32_t(w));
    Put32(hdr, uint32_t(h));
    // Planes (1) in the low 16 bits and bits per pixel (8) in the high 16 bits, written as one
    // word.
    Put32(hdr, 1 | 8 << 16);
    Put32(hdr, 0);
    Put32(hdr, 0);
    Put32(hdr, 0);
    Put32(hdr, 0);
    // Compression, image size and the two resolutions are zero; the colour count is 2 and
    // important colours 0.
    Put32(hdr, 2);
    Put32(hdr, 0);
    b.insert(b.end(), hdr.begin(), hdr.end());
    for (COLORREF c : {c0, c1}) b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
    for (int y = 0; y < h; ++y)
        for (uint32_t x = 0; x < row; ++x) b.push_back(int(x) < w / 2 ? 0 : 1);
    return b;
}

TEST_F(VLTVideo, PalettePicturesAndTopDownRowsLoad) {
    WritePcmWav("pal.wav", 8000, 1);
    WriteAll("pal.bmp", PalettePicture(40, 20, kGreen, kBlue));
    ASSERT_EQ(L().make(0, "pal.wav", "pal.bmp", "pal.avi", &errorPtr), 0) << ErrorText();
    Clip c = ReadClip("pal.avi");
    ASSERT_EQ(c.frames.size(), 1u);
    EXPECT_EQ(c.format.biWidth, 40);
    EXPECT_EQ(FramePixel(c, 0, 5, 10), kGreen);
    EXPECT_EQ(FramePixel(c, 0, 35, 10), kBlue);

    WritePicture("down.bmp", 30, 20, [](int, int y) { return y < 5 ? kRed : kYellow; });
    Bytes b = ReadAll("down.bmp");  // flip to top-down: negative height, rows reversed
    uint32_t row = vl::bmp::RowBytes(30, 24);
    Bytes rows(b.begin() + 54, b.end());
    // Row y of the new file takes row 19 - y of the bottom-up original, so the first stored row is
    // the top one.
    for (int y = 0; y < 20; ++y) std::copy_n(rows.begin() + (19 - y) * row, row, b.begin() + 54 + y * row);
    int32_t neg = -20;
    // Copies the host's int32 into the height field at offset 22, which matches the file's
    // little-endian order on Windows.
    memcpy(&b[22], &neg, 4);
    WriteAll("down.bmp", b);
    ASSERT_EQ(L().make(0, "pal.wav", "down.bmp", "down.avi", &errorPtr), 0) << ErrorText();
    c = ReadClip("down.avi");
    ASSERT_EQ(c.frames.size(), 1u);
    // The clip frame height must be positive even though the picture was stored top-down.
    EXPECT_EQ(c.format.biHeight, 20);
    EXPECT_EQ(FramePixel(c, 0, 10, 2), kRed);
    EXPECT_EQ(FramePixel(c, 0, 10, 15), kYellow);
}

TEST_F(VLTVideo, FailuresReturnTheirCodeAndKeepTheOldClip) {
    WritePcmWav("ok.wav", 8000, 1);
    WriteSolid("ok.bmp", 32, 16, kRed);
    WriteAll("garbage.bmp", Bytes(200, 'x'));
    WriteAll("garbage.wav", Bytes(200, 'x'));
    WriteAll("text.txt", Bytes(100, 'x'));
    // Files another program is writing: they cannot be opened for writing.
    WritePcmWav("locked.wav", 8000, 1);
    WriteSolid("locked.bmp", 32, 16, kRed);
    HANDLE holds[2];
    for (int i = 0; i < 2; ++i) {
        // Opened with read sharing only, so any later open for writing is refused while the
        // handles stay open.
        holds[i] = CreateFileA(i ? "locked.bmp" : "locked.wav", GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holds[i], INVALID_HANDLE_VALUE);
    }
    const Bytes old(123, 'o');

    struct Case {
        const char* name;
        const char* wav;
        std::vector<std::string> pictures;  // MakeAVI takes the first; MakeAVIEx all
        const char* avi;
        int32_t code;
        const char* message;  // expected error text (nullptr: any)
        const char* orMessage = nullptr;
    };
    // Each case gives its expected code and, where fixed, its text. The first case names neither a
    // sound nor a picture file that exists; it expects 4, not 5, so the sound is checked first.
    const Case cases[] = {
        {"no sound file (checked before any picture)", "none.wav", {"none.bmp"}, "old.avi", 4, nullptr},
        {"sound file in use", "locked.wav", {"ok.bmp"}, "old.avi", 1, nullptr},
        {"no picture", "ok.wav", {"none.bmp"}, "old.avi", 5, nullptr},
        {"picture in use", "ok.wav", {"locked.bmp"}, "old.avi", 2, nullptr},
        {"no bitmap", "ok.wav", {"garbage.bmp"}, "old.avi", 6, nullptr},
        {"folder missing", "ok.wav", {"ok.bmp"}, "nofolder\\x.avi", 3, "Cant create Avifile."},
        {"clip onto its sound", "ok.wav", {"ok.bmp"}, "ok.wav", 3, "Cant create Avifile."},
        {"sound without .wav", "text.txt", {"ok.bmp"}, "old.avi", 3,
         "WavFileName must name a file with the .wav extension"},
        {"sound unreadable", "garbage.wav", {"ok.bmp"}, "old.avi", 3,
         "The file could not be read, indicating a corrupt file or an unrecognized format.",
         "A disk error occurred while reading the audio file."},
    };
    // Every case runs against both exports. old.avi is rewritten and the error buffer reset before
    // each case, so each call is judged on its own.
    for (bool ex : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (ex ? "MakeAVIEx: " : "MakeAVI: ") << c.name);
            WriteAll("old.avi", old);
            Bytes wavBefore = ReadAll("ok.wav");
            error.assign(256, ' ');
            errorPtr = error.data();
            // MakeAVI ignores this list and uses the first picture name directly.
            PictureList list(c.pictures, 1000, 16, 32, 1);
            int32_t got = ex ? L().makeEx(0, c.wav, c.avi, &list.record, &errorPtr)
                             : L().make(0, c.wav, c.pictures[0].c_str(), c.avi, &errorPtr);
            EXPECT_EQ(got, c.code);
            EXPECT_FALSE(ErrorText().empty());
            // The text must be terminated inside the 256-byte buffer.
            EXPECT_LT(ErrorText().size(), 256u);
            // A case with a second allowed text accepts either text; otherwise the first must
            // match exactly.
            if (c.message && !(c.orMessage && ErrorText() == c.orMessage)) {
                EXPECT_EQ(ErrorText(), c.message);
            }
            EXPECT_EQ(ReadAll("old.avi"), old);
            // The clip-onto-its-sound case must leave ok.wav byte for byte as it was.
            EXPECT_EQ(ReadAll("ok.wav"), wavBefore);
            EXPECT_EQ(StrayWorkFiles(), 0);
        }
    }
    for (HANDLE h : holds) CloseHandle(h);
}

TEST_F(VLTVideo, PictureListRules) {
    WritePcmWav("list.wav", 8000, 1);
    WriteSolid("p.bmp", 32, 16, kRed);
    struct Case {
        const char* name;
        std::vector<std::string> names;
        int32_t code;
    };
    // The empty second name fails with 7 even though the first picture is missing, which would be
    // 5, so names are checked before any picture file is opened.
    const Case cases[] = {
        // An empty name is found before any picture file is opened.
        {"empty name after a missing picture", {"missing.bmp", ""}, 7},
        {"missing picture", {"p.bmp", "missing.bmp"}, 5},
        {"no pictures", {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureList list(c.names, 1000, 16, 32, 1);
        EXPECT_EQ(L().makeEx(0, "list.wav", "list.avi", &list.record, &errorPtr), c.code);
        EXPECT_FALSE(Exists("list.avi"));
    }
    PictureList list({"p.bmp", "p.bmp"}, 1000, 16, 32, 1);
    // The array still holds 2 elements, so reading 3 names fails.
    list.record.count = 3;  // more names than the array holds
    EXPECT_EQ(L().makeEx(0, "list.wav", "list.avi", &list.record, &errorPtr), 7);
    EXPECT_EQ(L().makeEx(0, "list.wav", "list.avi", nullptr, &errorPtr), 7);
    list.record.count = 2;
    list.record.frameTime = 0;  // no frame rate: the writer fails on every attempt
    EXPECT_EQ(L().makeEx(0, "list.wav", "list.avi", &list.record, &errorPtr), 3);
    EXPECT_EQ(ErrorText(), "Failed to create AVI video stream");
    EXPECT_FALSE(Exists("list.avi"));
    // Null texts and no error text pointer are failures, not crashes.
    EXPECT_EQ(L().make(0, nullptr, nullptr, nullptr, nullptr), 4);
}

// Paints the whole client area red when the background is erased and returns 1 to mark it erased;
// the brush is deleted right after use.
LRESULT CALLBACK PaintRed(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(w, &r);
        HBRUSH b = CreateSolidBrush(kRed);
        FillRect(reinterpret_cast<HDC>(wp), &r, b);
        DeleteObject(b);
        return 1;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST_F(VLTVideo, CaptureScreenWritesTheWindowAsNumberedBitmap) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PaintRed;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VLTVideoCaptureTest";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "capture", WS_POPUP | WS_VISIBLE, 40, 40, 200, 150,
                             nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    // Forces the erase and paint to happen now, then drains the queue and flushes GDI, so the
    // window is red on screen before the capture.
    RedrawWindow(w, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    GdiFlush();

    // The capture is expected in the test folder under VLTV followed by the number and .bmp.
    const std::string path = folder + "VLTV12.bmp";
    WriteAll(path, Bytes(10, 'o'));  // an earlier capture of that number: replaced
    L().capture(12, w);
    Bytes b = ReadAll(path);
    vl::bmp::TBmpInfo info;
    ASSERT_TRUE(vl::bmp::ParseBmp(b.data(), b.size(), info));
    EXPECT_EQ(info.width, 200);
    EXPECT_EQ(info.height, 150);
    EXPECT_EQ(info.bitCount, 24);
    uint32_t row = vl::bmp::RowBytes(200, 24);
    // Byte of column 100 in stored row 75; the whole window is red, so the row order does not
    // matter for this check.
    const uint8_t* mid = b.data() + info.bitsOffset + 75 * row + 100 * 3;
    EXPECT_EQ(RGB(mid[2], mid[1], mid[0]), kRed);

    DestroyWindow(w);
    // The handle now names a destroyed window, and no file may appear for it.
    L().capture(13, w);  // no window: nothing written
    EXPECT_FALSE(Exists(folder + "VLTV13.bmp"));
    Remove(path);
}

// TAviWriter driven directly: its own rules and messages.
TEST(AviWriter, FitPictureKeepsTheAspectRatioCentred) {
    struct Case {
        int pw, ph, fw, fh;
        RECT r;
    };
    // Expected rectangles as left, top, right, bottom. A 300 x 100 picture in a 100 x 100 frame
    // becomes rows 33 to 66, and a picture with a zero side fills the whole frame.
    const Case cases[] = {
        {200, 100, 320, 240, {0, 40, 320, 200}},  {120, 240, 320, 240, {100, 0, 220, 240}},
        {640, 480, 320, 240, {0, 0, 320, 240}},   {1, 1, 3, 2, {1, 0, 3, 2}},
        {300, 100, 100, 100, {0, 33, 100, 66}},   {0, 10, 100, 100, {0, 0, 100, 100}},
    };
    for (const Case& c : cases) {
        RECT r = vl::video::FitPicture(c.pw, c.ph, c.fw, c.fh);
        EXPECT_EQ(r.left, c.r.left) << c.pw << "x" << c.ph;
        EXPECT_EQ(r.top, c.r.top) << c.pw << "x" << c.ph;
        EXPECT_EQ(r.right, c.r.right) << c.pw << "x" << c.ph;
        EXPECT_EQ(r.bottom, c.r.bottom) << c.pw << "x" << c.ph;
    }
}

TEST(AviWriter, RulesAndMessages) {
    vl::video::TAviWriter w;
    std::string error;
    // The extension is compared without regard to case. A second name equal to the first ignoring
    // case keeps the first spelling.
    EXPECT_TRUE(w.SetWavFileName("a.WAV", error));
    EXPECT_TRUE(w.SetWavFileName("A.wav", error));  // same name: unchanged
    EXPECT_EQ(w.WavFileName(), "a.WAV");
    EXPECT_FALSE(w.SetWavFileName("a.wav.mp3", error));
    EXPECT_EQ(error, "WavFileName must name a file with the .wav extension");
    // .wav must end the file name itself, not a folder; an empty name is accepted.
    EXPECT_FALSE(w.SetWavFileName("dir.wav\\file", error));
    EXPECT_TRUE(w.SetWavFileName("", error));

    w.outputFile = "writer.avi";
    EXPECT_FALSE(w.WriteAvi(error));
    EXPECT_EQ(error, "No bitmaps on the Bitmaps list");
    w.Bitmaps.push_back(std::make_unique<vl::video::TBitmap>());
    ASSERT_TRUE(w.Bitmaps[0]->Create(16, 8));
    // A null entry is reported by its index in the list, and no clip is written.
    w.Bitmaps.push_back(nullptr);
    EXPECT_FALSE(w.WriteAvi(error));
    EXPECT_EQ(error, "Bitmaps[1] is not a TBitmap");
    EXPECT_FALSE(Exists("writer.avi"));

    // A clip without sound; 8 bits per pixel with a colour table.
    w.Bitmaps.pop_back();
    // The writer's own frame size and pixel format; with the sound name empty, the clip has a
    // video stream only.
    w.width = 16;
    w.height = 8;
    w.pixelFormat = vl::video::TPixelFormat::pf8bit;
    ASSERT_TRUE(w.WriteAvi(error)) << error;
    Clip c = ReadClip("writer.avi");
    EXPECT_EQ(c.streams, 1u);
    EXPECT_FALSE(c.hasAudio);
    EXPECT_EQ(c.format.biBitCount, 8);
    EXPECT_EQ(c.video.dwLength, 1u);
    Remove("writer.avi");
}

}  // namespace
