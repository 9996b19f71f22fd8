// Device code 103: the keys of a pocket recorder that its vendor USB library
// ("DSXUSB.DLL") reports as messages to the host window.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vl::dev::DS330 {

// 0 opened; 1 host window 0, library missing, the library's calls failed, or
// a failure. The host window stays subclassed until Close, also after a
// failed open once the object exists.
int32_t Open(HWND host);
// Puts the host window's procedure back; 0.
int32_t Close();
bool IsOpen();

// The window code 103 was last opened with (it stays after the close); null
// when the device was never opened. SetSMLamp's MCI notification window.
HWND RecorderWindow();

// The state word of a key message (wParam), 0 for a key without one.
uint32_t KeyStateWord(WPARAM key);

}  // namespace vl::dev::DS330
