// Device code 3: the Philips LFH 109 foot switch on the modem lines of a
// serial port. Its middle pedal moves DSR and CTS together, so the lines that
// changed in one wait of the port (a batch) decide what a change means.
#pragma once

#include "devices/TComPort.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl::dev {

class TLFH109Object {
public:
    TLFH109Object(TCommApi& api, const std::string& portName);
    TComPort& Port() { return port_; }

private:
    TComPort port_;
};

namespace PhillipsLFH109 {
int32_t Open(const std::string& port, HWND host, TCommApi& api = Win32CommApi());
int32_t Close();
bool IsOpen();
TLFH109Object* Current();
}  // namespace PhillipsLFH109

}  // namespace vl::dev
