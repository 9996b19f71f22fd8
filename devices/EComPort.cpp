/*
 * Turns a serial-port error code into the exception's message. The code picks a fixed text from a
 * table kept in code order, and a platform error code, when one is given, is appended.
 */
#include "devices/EComPort.h"

#include <cstdio>

namespace vl::dev {

namespace {

const char* const kTexts[] = {
    "Unable to open com port",
    "WriteFile function failed",
    "ReadFile function failed",
    "Invalid Async parameter",
    "PurgeComm function failed",
    "Unable to get async status",
    "SetCommState function failed",
    "SetCommTimeouts failed",
    "SetupComm function failed",
    "ClearCommError function failed",
    "GetCommModemStatus function failed",
    "EscapeCommFunction function failed",
    "TransmitCommChar function failed",
    "Cannot set property while connected",
    "EnumPorts function failed",
    "Failed to store settings",
    "Failed to load settings",
    "Link (un)registration failed",
    "Cannot change led state if ComPort is selected",
    "Cannot wait for event if event thread is created",
    "WaitForEvent method failed",
    "A component is linked to OnRxBuf event",
    "Registry error",
};

}  // namespace

const char* EComPort::CodeText(int code) {
    // Codes are 1-based, so code 1 is kTexts[0]; any code outside 1..23 gives an empty text.
    if (code < 1 || code > static_cast<int>(std::size(kTexts))) return "";
    return kTexts[code - 1];
}

std::string EComPort::MessageFor(int code, long winCode) {
    std::string m = CodeText(code);
    // -1 is the constructor's default and means no platform code. For example, code 1 with win
    // code 5 gives "Unable to open com port (win error code: 5)".
    if (winCode != -1) {
        char tail[48];
        std::snprintf(tail, sizeof tail, " (win error code: %ld)", winCode);
        m += tail;
    }
    return m;
}

EComPort::EComPort(int code, long winCode)
    : std::runtime_error(MessageFor(code, winCode)), code_(code), winCode_(winCode) {}

}  // namespace vl::dev
