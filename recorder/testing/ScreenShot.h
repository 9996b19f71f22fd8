// Test helper: a window's rectangle as it appears on the screen, written as
// a PNG (uncompressed deflate blocks) for notes and for pixel checks.
#pragma once

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace vltest {

// A captured image as 8-bit RGB triples, width*height*3 bytes, with no pixels when the rectangle
// had no area.
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // top-down rows
    COLORREF At(int x, int y) const {
        // This is the offset of pixel (x, y): for width 10, pixel (2, 1) starts at (1*10+2)*3 =
        // 36.
        size_t i = (static_cast<size_t>(y) * width + x) * 3;
        return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
    }
};

inline Shot CaptureScreenRect(const RECT& r) {
    Shot s;
    s.width = r.right - r.left;
    s.height = r.bottom - r.top;
    // An empty or inverted rectangle yields a Shot with no pixels, which WritePng then refuses.
    if (s.width <= 0 || s.height <= 0) return s;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = s.width;
    // A negative height makes the section top-down, so its rows already run in the order rgb
    // keeps.
    bi.bmiHeader.biHeight = -s.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    BitBlt(dc, 0, 0, s.width, s.height, screen, r.left, r.top, SRCCOPY);
    // Drawing must be finished before the section's bits are read directly.
    GdiFlush();
    s.rgb.resize(static_cast<size_t>(s.width) * s.height * 3);
    const uint8_t* p = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < static_cast<size_t>(s.width) * s.height; ++i) {
        // The 32-bit section stores each pixel as blue, green, red and an unused byte, so the
        // bytes are swapped into RGB and the fourth is dropped.
        s.rgb[i * 3] = p[i * 4 + 2];
        s.rgb[i * 3 + 1] = p[i * 4 + 1];
        s.rgb[i * 3 + 2] = p[i * 4];
    }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return s;
}

inline Shot CaptureWindow(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return CaptureScreenRect(r);
}

namespace png_detail {
// This is the reflected CRC-32 that PNG uses. The mask 0u - (c & 1) is all ones only when the low
// bit is set, so the polynomial is folded in one bit at a time. Chunk applies the final inversion.
inline uint32_t Crc(const uint8_t* p, size_t n, uint32_t c = 0xFFFFFFFFu) {
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c;
}
inline void Be32(std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
}
// Writes the length (of the data only), then the type, the data, and a CRC taken over the type
// plus the data.
inline void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Be32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Be32(out, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}
}  // namespace png_detail

inline bool WritePng(const Shot& s, const std::string& path) {
    using namespace png_detail;
    if (s.width <= 0 || s.height <= 0) return false;
    std::vector<uint8_t> raw;
    for (int y = 0; y < s.height; ++y) {
        raw.push_back(0);  // no filter
        const uint8_t* row = &s.rgb[static_cast<size_t>(y) * s.width * 3];
        raw.insert(raw.end(), row, row + static_cast<size_t>(s.width) * 3);
    }
    // This zlib header is followed by uncompressed stored blocks of at most 65535 bytes. For
    // example, 140000 raw bytes give blocks of 65535, 65535 and 8930, and only the last one is
    // flagged final.
    std::vector<uint8_t> z{0x78, 0x01};
    size_t pos = 0;
    do {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        // The block length goes in little-endian, followed by its ones' complement, as the
        // stored-block format requires.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    // An Adler-32 of the uncompressed bytes, written big-endian, closes the zlib stream.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, (b << 16) | a);
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Be32(ihdr, static_cast<uint32_t>(s.width));
    Be32(ihdr, static_cast<uint32_t>(s.height));
    // Bit depth 8 and colour type 2 (RGB), then default compression, default filtering and no
    // interlace.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return f.good();
}

}  // namespace vltest
