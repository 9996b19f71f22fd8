// Device code 105: foot switches read by the vendor libraries "DSSUSBF.dll"
// (USB) and "DSSFSAPI.dll" (serial). The USB library reports the pedals to a
// hidden window of ours (TMessageWindow) with message 1525, the pedal in
// wParam and bit 0x8000 for its release.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vl::dev {

constexpr UINT FootSwitchMessage = 1525;
// What the vendor calls answer on success.
constexpr int32_t kVendorSuccess = 2;

namespace VendorFootSwitch {
// 0 opened; 1 a vendor library is missing; 2 the vendor library reports no
// foot switch; 3 it refused our message window. The window is not checked.
int32_t Open(HWND host);
// 0, or 4 when the vendor close fails.
int32_t Close();
bool IsOpen();
// The hidden window the vendor library reports to (null while closed).
HWND MessageWindow();
}  // namespace VendorFootSwitch

}  // namespace vl::dev
