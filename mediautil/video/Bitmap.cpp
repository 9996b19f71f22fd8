/*
 * TBitmap owns a 32-bit top-down DIB section. Create allocates it and fills it white. LoadFromFile
 * reads a .bmp whole, checks it with ParseBmp and has GDI decode it into a new bitmap of the
 * parsed size. Pixel and Fill touch the pixel memory directly after GdiFlush, so pending GDI
 * drawing is finished first. Draw and StretchDraw go through short-lived memory DCs from TMemDC,
 * and Free resets every member, so each Create or LoadFromFile starts from an empty bitmap.
 */
#include "mediautil/video/Bitmap.h"

#include "mediautil/video/BmpFormat.h"

#include <vector>

namespace vl::video {

namespace {

// A memory DC with a bitmap selected, put back when it goes.
class TMemDC {
public:
    explicit TMemDC(HBITMAP bmp) : dc_(CreateCompatibleDC(nullptr)) {
        if (dc_) old_ = SelectObject(dc_, bmp);
    }
    ~TMemDC() {
        if (!dc_) return;
        // The original object is put back before DeleteDC so the bitmap leaves the DC and can be
        // selected again or deleted.
        if (old_) SelectObject(dc_, old_);
        DeleteDC(dc_);
    }
    // False when either the DC or the selection failed; a bitmap can be in only one DC at a time,
    // so selecting one already held by another DC fails.
    explicit operator bool() const { return dc_ && old_; }
    HDC Get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// The largest .bmp file we read: the biggest picture we take at 32 bits per
// pixel plus headers.
constexpr uint64_t kMaxFileBytes = uint64_t(bmp::kMaxPixels) * 4 + 64 * 1024;

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string* why) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (why) *why = "file cannot be opened";
        return false;
    }
    LARGE_INTEGER size{};
    // The size limit is checked before resizing, so an oversized file is refused without
    // allocating for it.
    bool ok = GetFileSizeEx(h, &size) && uint64_t(size.QuadPart) <= kMaxFileBytes;
    if (!ok && why) *why = "file too large";
    if (ok) {
        out.resize(size_t(size.QuadPart));
        DWORD got = 0;
        // An empty file yields zero bytes without a ReadFile call and is passed on to ParseBmp.
        ok = out.empty() || (ReadFile(h, out.data(), DWORD(out.size()), &got, nullptr) && got == out.size());
        if (!ok && why) *why = "file cannot be read";
    }
    CloseHandle(h);
    return ok;
}

}  // namespace

TBitmap::~TBitmap() { Free(); }

// bits_ points into the DIB section and becomes invalid once DeleteObject runs, so both are
// cleared together.
void TBitmap::Free() {
    if (bmp_) DeleteObject(bmp_);
    bmp_ = nullptr;
    bits_ = nullptr;
    w_ = h_ = 0;
}

bool TBitmap::Create(int32_t w, int32_t h) {
    Free();
    // The pixel count is multiplied in 64 bits, so two sides within kMaxSide cannot overflow
    // before the kMaxPixels check.
    if (w <= 0 || h <= 0 || w > bmp::kMaxSide || h > bmp::kMaxSide || int64_t(w) * h > bmp::kMaxPixels)
        return false;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;  // top-down: row 0 is the top
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bmp_ = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp_ || !bits) {
        Free();
        return false;
    }
    bits_ = static_cast<uint32_t*>(bits);
    w_ = w;
    h_ = h;
    Fill(RGB(255, 255, 255));
    return true;
}

bool TBitmap::LoadFromFile(const std::string& path, std::string* why) {
    Free();
    std::vector<uint8_t> file;
    if (!ReadWholeFile(path, file, why)) return false;
    bmp::TBmpInfo info;
    if (!bmp::ParseBmp(file.data(), file.size(), info, why)) return false;
    if (!Create(info.width, info.height)) {
        if (why) *why = "no memory for the picture";
        return false;
    }
    // The platform decodes every layout (palettes, bit fields, RLE) from the
    // checked bytes into our 32-bit picture.
    const auto* bi = reinterpret_cast<const BITMAPINFO*>(file.data() + info.infoOffset);
    TMemDC dc(bmp_);
    int lines = 0;
    if (dc) {
        // The source and destination rectangles are the same size, so the picture is copied one to
        // one; the result is the number of scan lines copied.
        lines = StretchDIBits(dc.Get(), 0, 0, w_, h_, 0, 0, info.width, info.height,
                              file.data() + info.bitsOffset, bi, DIB_RGB_COLORS, SRCCOPY);
        GdiFlush();
    }
    // Zero lines or GDI_ERROR means nothing was decoded; the half-made bitmap is freed so callers
    // never see it.
    if (lines <= 0 || lines == int(GDI_ERROR)) {
        Free();
        if (why) *why = "picture cannot be decoded";
        return false;
    }
    return true;
}

COLORREF TBitmap::Pixel(int32_t x, int32_t y) const {
    if (!bits_ || x < 0 || y < 0 || x >= w_ || y >= h_) return CLR_INVALID;
    GdiFlush();
    // Row-major with row 0 at the top, as Create set it; pixels are 0x00RRGGBB, so a stored
    // 0x00FF0000 comes back as RGB(255, 0, 0).
    uint32_t p = bits_[size_t(y) * size_t(w_) + size_t(x)];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

COLORREF TBitmap::TopLeftColor() const { return Pixel(0, 0); }

void TBitmap::Fill(COLORREF c) {
    if (!bits_) return;
    GdiFlush();
    // COLORREF holds red in its low byte, so the channels are swapped into the DIB's 0x00RRGGBB
    // order.
    uint32_t v = uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
    for (size_t i = 0, n = size_t(w_) * size_t(h_); i < n; ++i) bits_[i] = v;
}

bool TBitmap::Draw(const TBitmap& src, int32_t x, int32_t y) {
    if (!bmp_ || !src.bmp_) return false;
    TMemDC d(bmp_), s(src.bmp_);
    // Copies at full size; GDI clips whatever falls outside the target. Drawing a bitmap onto
    // itself fails, because one bitmap cannot be selected into both DCs.
    bool ok = d && s && BitBlt(d.Get(), x, y, src.w_, src.h_, s.Get(), 0, 0, SRCCOPY);
    GdiFlush();
    return ok;
}

bool TBitmap::StretchDraw(const TBitmap& src, const RECT& r) {
    if (!bmp_ || !src.bmp_) return false;
    TMemDC d(bmp_), s(src.bmp_);
    bool ok = false;
    if (d && s) {
        // Halftone keeps photographs readable when they shrink.
        SetStretchBltMode(d.Get(), HALFTONE);
        // HALFTONE mode needs the brush origin reset after it is set, or the halftone pattern is
        // misaligned.
        SetBrushOrgEx(d.Get(), 0, 0, nullptr);
        ok = StretchBlt(d.Get(), r.left, r.top, r.right - r.left, r.bottom - r.top, s.Get(), 0, 0, src.w_,
                        src.h_, SRCCOPY);
    }
    GdiFlush();
    return ok;
}

}  // namespace vl::video
