// A picture in memory: a 32-bit top-down DIB section that pictures loaded
// from .bmp files and the frames of a clip are drawn into.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl::video {

class TBitmap {
public:
    TBitmap() = default;
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    // A blank picture of w x h pixels; false when the size is out of range
    // or the system has no memory for it.
    bool Create(int32_t w, int32_t h);
    // Loads a .bmp file whose sizes have been checked against the file;
    // false (and why) when it is no picture we can draw.
    bool LoadFromFile(const std::string& path, std::string* why = nullptr);

    HBITMAP Handle() const { return bmp_; }
    int32_t Width() const { return w_; }
    int32_t Height() const { return h_; }
    // Colour of the top-left pixel.
    COLORREF TopLeftColor() const;
    // Pixel at (x, y) from the top-left corner (tests and checks).
    COLORREF Pixel(int32_t x, int32_t y) const;

    // Fills the whole picture with a colour.
    void Fill(COLORREF color);
    // Draws src unscaled with its top-left corner at (x, y); false when the
    // system refuses.
    bool Draw(const TBitmap& src, int32_t x, int32_t y);
    // Draws src scaled into the rectangle.
    bool StretchDraw(const TBitmap& src, const RECT& r);

private:
    void Free();

    HBITMAP bmp_ = nullptr;
    uint32_t* bits_ = nullptr;
    int32_t w_ = 0, h_ = 0;
};

}  // namespace vl::video
