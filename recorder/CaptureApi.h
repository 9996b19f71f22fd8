// Video capture as the webcam window uses it: the capture window of the
// platform's capture library (avicap32.dll, loaded by name at first use, or
// another library of the same export) and the messages it answers.
#pragma once

#include <windows.h>

#include <string>

namespace vlpc {

namespace cap {
inline constexpr UINT Start = WM_USER;  // 1024
inline constexpr UINT DriverConnect = Start + 10;
inline constexpr UINT DriverDisconnect = Start + 11;
inline constexpr UINT EditCopy = Start + 30;
inline constexpr UINT DlgVideoFormat = Start + 41;
inline constexpr UINT DlgVideoSource = Start + 42;
inline constexpr UINT GrabFrame = Start + 60;
static_assert(DriverConnect == 1034 && EditCopy == 1054 && DlgVideoSource == 1066 && GrabFrame == 1084);
}  // namespace cap

// capCreateCaptureWindowA of the capture library; null when the library or
// its export is missing.
using CreateCaptureWindowProc = HWND(WINAPI*)(LPCSTR title, DWORD style, int x, int y, int w, int h, HWND parent,
                                               int id);
CreateCaptureWindowProc CaptureWindowFactory();
// The library the factory comes from: "avicap32.dll" by default, or a full path.
void SetCaptureLibrary(const std::string& nameOrPath);

}  // namespace vlpc
