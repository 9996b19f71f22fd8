// Device code 4: the Grundig 536 hand microphone read through the serial
// port component. It reports rewind, fast forward and play; it never changes
// DeviceState.
#pragma once

#include "devices/TComPort.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl::dev::G536ComPort {

class TG536Object {
public:
    // 1200 baud 8N1, DTR enabled, RTS handshaking, output flow by CTS,
    // discard-null on, events on the host thread.
    TG536Object(TCommApi& api, const std::string& portName);
    TComPort& Port() { return port_; }

    // Handles one status byte.
    void ProcessByte(uint8_t b);

private:
    void RxChar(int count);

    TComPort port_;
};

int32_t Open(const std::string& port, HWND host, TCommApi& api = Win32CommApi());
int32_t Close();
bool IsOpen();
TG536Object* Current();

}  // namespace vl::dev::G536ComPort
