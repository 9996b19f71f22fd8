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
constexpr int32_t kNoRecorderFamily = 999;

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

// The pocket-recorder exports by RecorderFamily (0 to 3; 999 does nothing
// and answers 0; other families answer -1). The list text goes to the
// caller's slot as a BSTR holding the 8-bit text.
int32_t ListRecorderFiles(int32_t family, HWND window, void* listSlot);
int32_t DownloadRecorderFile(int32_t family, const std::string& target, int32_t folder, int32_t file);
int32_t DeleteRecorderFile(int32_t family, int32_t folder, int32_t file);

// The communications functions the serial devices open their ports with:
// the platform's unless a test stands a scripted port in (null: the platform's).
void SetCommApi(TCommApi* api);
TCommApi& CommApi();

// True when the code has a device module in this library.
bool IsDeviceCodeKnown(int32_t code);

}  // namespace vl::dev
