// State that every device module of the library shares, and the one path by
// which texts reach the host window.
//
// The state is changed on the host's user-interface thread only (device
// events arrive there through the synchronize helper). A text sent from a
// worker thread is handed to that thread too, so the de-duplication memory
// and the sending never race.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace vl::dev {

// State word of the last event (REW-ON 1, ...); 0 = none. Read by GetStatusEx.
extern uint32_t DeviceState;
// The previous event of the open device: its state word or, for the Grundig
// microphone, its last status byte.
extern uint32_t PreviousEvent;
// The window that receives event and progress texts.
extern HWND HostWindow;
// The last device event text that was sent.
extern std::string LastEventText;

// A device opens for host: stores the host window and starts a fresh event
// history (state word, previous event and the de-duplication memory cleared),
// so the first event of a new session always reaches the host.
void BeginDeviceSession(HWND host);

// Sends a device event text ("REW-ON", "RECORD-ON 1", ...) unless it equals
// the last device event sent. Texts of one character or less and texts while
// no host window is set are dropped and leave the memory alone. The result of
// WM_SETTEXT, or 0 when nothing was sent.
int32_t SendDeviceEvent(const std::string& text);

// Sends any other text (recorder arrival, diagnostics) without
// de-duplication; same rules for short texts and a missing host window.
int32_t SendHostText(const std::string& text);

// "PROGRESS" 0x01 path 0x01 value. Every progress text is delivered: the end
// text (value "-1") of two operations in a row must reach the host twice.
std::string ProgressText(std::string_view path, std::string_view value);
int32_t SendProgress(std::string_view path, std::string_view value);

// Runs every message waiting in the calling thread's queue.
void PumpMessages();

// One value of an INI file; a value that is empty after trimming blanks reads "0".
std::string ReadIniString(const char* section, const char* key, const char* def, const char* file);

// The Windows temporary folder with a trailing backslash.
std::string GetTempDir();

}  // namespace vl::dev
