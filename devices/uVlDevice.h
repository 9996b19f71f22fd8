// The dispatcher of the device library: one current device code, the open
// and close of the device module for each code, and the state word query.
#pragma once

#include "devices/TCommApi.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl::dev {

constexpr int32_t kNoDevice = 9999;
constexpr int32_t kListenerOnly = 999;

// The device selected by the last OpenComPortEx (9999 = none).
extern int32_t DeviceCode;
// Set by the export SkipListen: the recorder arrival listener is not started.
extern bool SkipListenFlag;

// Forgets every device: code 9999, state word 0, no host window. Run when
// the library is loaded.
void InitDeviceLibrary();
// Closes the open device, if any (the library is being unloaded).
void CloseOpenDevice();

// The exports' logic (see VLDeviceExports.cpp).
int32_t OpenDevice(const std::string& port, HWND host, int32_t code, HWND deviceChangeWindow);
int32_t CloseDevice();
int32_t StatusOfDevice();
void SetSkipListen(int32_t flag);

// The communications functions the serial devices open their ports with:
// the platform's unless a test stands a scripted port in (null: the platform's).
void SetCommApi(TCommApi* api);
TCommApi& CommApi();

// True when the code has a device module in this library.
bool IsDeviceCodeKnown(int32_t code);

}  // namespace vl::dev
