// The one global instance of a device module on the serial port component
// (codes 0, 3 and 4): open and close as the dispatcher answers them.
#pragma once

#include "devices/TCommApi.h"
#include "devices/uVAR.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vl::dev {

// The state word of a serial device whose port stopped answering (an
// unplugged USB serial adapter): the device looks open but reports nothing
// until it is closed and opened again.
constexpr uint32_t kDeviceLostState = 90;

// "DisConnected Device: " + the port name: the text a host gets when the
// event thread of a serial device gives up.
std::string SerialDeviceLostText(const std::string& portName);

// Called on the event thread as it gives up: on the host thread, sets the
// state word to kDeviceLostState and sends the text.
void ReportSerialDeviceLost(const std::string& portName);

// TObject(TCommApi&, const std::string& portName) sets up its TComPort
// (reachable as Port()) and its handlers.
template <class TObject>
class TSerialDeviceSlot {
public:
    // 0 opened; 1 host window 0 or the port is already open; 2 opening failed
    // (the object stays, closed, until the next open replaces it).
    int32_t Open(const std::string& port, HWND host, TCommApi& api) {
        if (host == nullptr || IsOpen()) return 1;
        try {
            object_.reset();
            object_ = std::make_unique<TObject>(api, port);
            const std::string name = object_->Port().Settings().port;
            object_->Port().OnWaitFailed = [name](DWORD, bool ending) {
                if (ending) ReportSerialDeviceLost(name);
            };
            object_->Port().Open();
        } catch (...) {
            return 2;
        }
        BeginDeviceSession(host);
        return 0;
    }

    // 0, or 3 when closing failed.
    int32_t Close() {
        HostWindow = nullptr;
        if (!IsOpen()) return 0;
        try {
            object_->Port().Close();
            object_.reset();
            DeviceState = 0;
            return 0;
        } catch (...) {
            return 3;
        }
    }

    bool IsOpen() const { return object_ && object_->Port().Connected(); }
    TObject* Current() const { return object_.get(); }

private:
    std::unique_ptr<TObject> object_;
};

}  // namespace vl::dev
