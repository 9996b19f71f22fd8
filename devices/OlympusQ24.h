// Device code 0: the Olympus foot switch on the modem lines of a serial port.
// Its pedals pull the lines low: a line going on means the pedal was let go.
#pragma once

#include "devices/DeviceEvents.h"
#include "devices/TComPort.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl::dev {

class TQ24Object {
public:
    // The port as both serial foot switches use it: name upper-cased,
    // discard-null on, DTR enabled, RTS disabled, events on the host thread.
    TQ24Object(TCommApi& api, const std::string& portName);
    TComPort& Port() { return port_; }

private:
    TComPort port_;
};

// Sets up port for a foot switch on its modem lines (shared by codes 0 and 3).
void SetUpFootSwitchPort(TComPort& port, const std::string& portName);

// Reports a pedal on a modem line: line on sends the pedal's "-OFF" event,
// line off its "-ON" event; either way DeviceState takes the event's word.
// Failures are swallowed: a foot switch must never break its host.
void ReportPedalLine(bool lineOn, TDeviceEvent pressed, TDeviceEvent released);

namespace OlympusQ24 {
int32_t Open(const std::string& port, HWND host, TCommApi& api = Win32CommApi());
int32_t Close();
bool IsOpen();
TQ24Object* Current();
}  // namespace OlympusQ24

}  // namespace vl::dev
