// A stand-in for the capture library in the tests: capCreateCaptureWindowA
// makes a window that answers the capture messages for a scripted camera.
// Each grab makes the next frame of a test pattern (colour bars, and a
// corner block whose red value is the frame number); the format dialog
// switches the picture between 160 x 120 and 320 x 240; the source dialog
// only counts. Without a camera the driver does not connect and nothing is
// grabbed.
#include "recorder/CaptureApi.h"

#include <windows.h>

using namespace vlpc;

namespace {

HINSTANCE g_inst = nullptr;
bool g_camera = true;
bool g_connected = false;
int g_frames = 0, g_formatDialogs = 0, g_sourceDialogs = 0;
SIZE g_size{160, 120};

COLORREF PatternPixel(int x, int y, int frame) {
    static const COLORREF bars[] = {RGB(255, 255, 255), RGB(255, 255, 0), RGB(0, 255, 255), RGB(0, 255, 0),
                                    RGB(255, 0, 255),   RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(0, 0, 0)};
    if (x < 8 && y < 8) return RGB(frame & 0xFF, 128, 64);
    return bars[(x * 8 / g_size.cx + frame) % 8];
}

HBITMAP Frame(int frame) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = g_size.cx;
    bi.bmiHeader.biHeight = -g_size.cy;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp) return nullptr;
    auto* px = static_cast<DWORD*>(bits);
    for (int y = 0; y < g_size.cy; ++y)
        for (int x = 0; x < g_size.cx; ++x) {
            COLORREF c = PatternPixel(x, y, frame);
            px[y * g_size.cx + x] = (DWORD(GetRValue(c)) << 16) | (DWORD(GetGValue(c)) << 8) | GetBValue(c);
        }
    return bmp;
}

LRESULT CALLBACK CaptureProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case cap::DriverConnect: g_connected = g_camera && wp == 0; return g_connected;
        case cap::DriverDisconnect: g_connected = false; return TRUE;
        case cap::GrabFrame:
            if (!g_connected) return FALSE;
            ++g_frames;
            InvalidateRect(wnd, nullptr, FALSE);
            return TRUE;
        case cap::EditCopy: {
            if (!g_connected || g_frames == 0 || !OpenClipboard(wnd)) return FALSE;
            EmptyClipboard();
            HBITMAP bmp = Frame(g_frames);
            bool ok = bmp && SetClipboardData(CF_BITMAP, bmp);
            CloseClipboard();
            return ok;
        }
        case cap::DlgVideoFormat:
            if (!g_connected) return FALSE;
            ++g_formatDialogs;
            g_size = g_size.cx == 160 ? SIZE{320, 240} : SIZE{160, 120};
            return TRUE;
        case cap::DlgVideoSource:
            if (!g_connected) return FALSE;
            ++g_sourceDialogs;
            return TRUE;
        case WM_CLOSE: DestroyWindow(wnd); return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(wnd, &ps);
            if (HBITMAP bmp = g_frames ? Frame(g_frames) : nullptr) {
                HDC mem = CreateCompatibleDC(dc);
                HGDIOBJ old = SelectObject(mem, bmp);
                BitBlt(dc, 0, 0, g_size.cx, g_size.cy, mem, 0, 0, SRCCOPY);
                SelectObject(mem, old);
                DeleteDC(mem);
                DeleteObject(bmp);
            }
            EndPaint(wnd, &ps);
            return 0;
        }
        default: return DefWindowProcA(wnd, msg, wp, lp);
    }
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE inst, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) g_inst = inst;
    return TRUE;
}

HWND WINAPI capCreateCaptureWindowA(LPCSTR title, DWORD style, int x, int y, int w, int h, HWND parent, int id) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = CaptureProc;
    wc.hInstance = g_inst;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = "FakeCaptureWindow";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, title, style | (parent ? WS_CHILD : WS_POPUP), x, y, w, h, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), g_inst, nullptr);
}

// Whether a camera answers; resets the picture size and the counts.
void WINAPI FakeCap_SetCamera(int present) {
    g_camera = present != 0;
    g_connected = false;
    g_frames = g_formatDialogs = g_sourceDialogs = 0;
    g_size = {160, 120};
}

void WINAPI FakeCap_Counts(int* frames, int* formatDialogs, int* sourceDialogs, int* connected) {
    *frames = g_frames;
    *formatDialogs = g_formatDialogs;
    *sourceDialogs = g_sourceDialogs;
    *connected = g_connected;
}

}  // extern "C"
