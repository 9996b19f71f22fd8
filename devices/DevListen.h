// The recorder arrival listener: beside every open device it watches up to
// four USB host controllers for pocket recorders and tells the host window
// when one is plugged in or pulled out. A device change reported to the
// device-change window that the loading program names makes it look again.
#pragma once

#include "devices/RecorderModels.h"
#include "devices/TUsbHubApi.h"

#include <windows.h>

#include <cstdint>

namespace vl::dev::DevListen {

// 0 when the listener runs (or already ran), 1 when no host controller could
// be opened or starting failed.
int32_t Start(HWND host, HWND deviceChangeWindow);
// Ends every listener thread (joined while messages run) and gives the
// device-change window its own procedure back.
void Stop();
bool Running();
// Listener threads now running.
int Threads();
// Device changes that woke the listener since it started.
int Wakes();
// Passes (a walk and its removal texts) the running threads have done.
int Passes();

// The platform calls the listener walks the buses with: the platform's unless
// a test stands a scripted bus in (null: the platform's).
void SetUsbHubApi(TUsbHubApi* api);
// The library-wide memory of connected recorders (it survives stop and start).
TRecorderPresence& Presence();

}  // namespace vl::dev::DevListen
