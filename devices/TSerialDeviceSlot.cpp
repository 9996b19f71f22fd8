/*
 * Builds the lost-device text and reports a lost serial device to the host thread.
 */
#include "devices/TSerialDeviceSlot.h"

#include "soundkernel/libshared/D6DLLSynchronizer.h"

namespace vl::dev {

std::string SerialDeviceLostText(const std::string& portName) { return "DisConnected Device: " + portName; }

void ReportSerialDeviceLost(const std::string& portName) {
    try {
        // portName is captured by value because the lambda runs later, on the host thread.
        vl::Synchronize([portName] {
            DeviceState = kDeviceLostState;
            SendHostText(SerialDeviceLostText(portName));
        });
    } catch (...) {
    }
}

}  // namespace vl::dev
