/*
 * Builds the serial foot switch's port object and routes its three modem-line changes to pedal
 * events. A single object lives in a module slot that Open, Close, IsOpen and Current all go
 * through.
 */
#include "devices/OlympusQ24.h"

#include "devices/TSerialDeviceSlot.h"
#include "devices/uVAR.h"

#include <algorithm>
#include <cctype>

namespace vl::dev {

namespace {
TSerialDeviceSlot<TQ24Object> gSlot;
}

void SetUpFootSwitchPort(TComPort& port, const std::string& portName) {
    std::string name = portName;
    // Upper-cases through unsigned char, so "com1" is set as "COM1".
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    port.SetPort(name);
    port.SetDiscardNull(true);
    TComFlowControl flow = port.Settings().flowControl;
    flow.controlDTR = TDTRFlowControl::dtrEnable;
    flow.controlRTS = TRTSFlowControl::rtsDisable;
    port.SetFlowControl(flow);
    port.SetSyncMethod(TSyncMethod::smThreadSync);
}

void ReportPedalLine(bool lineOn, TDeviceEvent pressed, TDeviceEvent released) {
    try {
        // A pressed pedal pulls its line low, so lineOn selects the released event.
        TDeviceEvent e = lineOn ? released : pressed;
        SendDeviceEvent(EventText(e));
        // The text goes out before DeviceState changes; if sending throws, the state word stays as
        // it was.
        DeviceState = EventStateWord(e);
    } catch (...) {
    }
}

TQ24Object::TQ24Object(TCommApi& api, const std::string& portName) : port_(api) {
    SetUpFootSwitchPort(port_, portName);
    // CTS carries REW, RLSD carries FF and DSR carries LISTEN.
    port_.OnCTSChange = [](bool on) { ReportPedalLine(on, TDeviceEvent::RewOn, TDeviceEvent::RewOff); };
    port_.OnRLSDChange = [](bool on) { ReportPedalLine(on, TDeviceEvent::FfOn, TDeviceEvent::FfOff); };
    port_.OnDSRChange = [](bool on) { ReportPedalLine(on, TDeviceEvent::ListenOn, TDeviceEvent::ListenOff); };
}

namespace OlympusQ24 {
int32_t Open(const std::string& port, HWND host, TCommApi& api) { return gSlot.Open(port, host, api); }
int32_t Close() { return gSlot.Close(); }
bool IsOpen() { return gSlot.IsOpen(); }
TQ24Object* Current() { return gSlot.Current(); }
}  // namespace OlympusQ24

}  // namespace vl::dev
