#include "devices/PhillipsLFH109.h"

#include "devices/OlympusQ24.h"
#include "devices/TSerialDeviceSlot.h"

namespace vl::dev {

namespace {
TSerialDeviceSlot<TLFH109Object> gSlot;
}

TLFH109Object::TLFH109Object(TCommApi& api, const std::string& portName) : port_(api) {
    SetUpFootSwitchPort(port_, portName);
    // DSR with CTS in the same batch is the fast-forward pedal; DSR alone rewind.
    port_.OnDSRChange = [this](bool on) {
        if (HasEvent(port_.CurrentEvents(), evCTS))
            ReportPedalLine(on, TDeviceEvent::FfOn, TDeviceEvent::FfOff);
        else
            ReportPedalLine(on, TDeviceEvent::RewOn, TDeviceEvent::RewOff);
    };
    port_.OnRLSDChange = [](bool on) { ReportPedalLine(on, TDeviceEvent::FfOn, TDeviceEvent::FfOff); };
    // CTS with DSR in the same batch was handled as fast forward above.
    port_.OnCTSChange = [this](bool on) {
        if (HasEvent(port_.CurrentEvents(), evDSR)) return;
        ReportPedalLine(on, TDeviceEvent::ListenOn, TDeviceEvent::ListenOff);
    };
}

namespace PhillipsLFH109 {
int32_t Open(const std::string& port, HWND host, TCommApi& api) { return gSlot.Open(port, host, api); }
int32_t Close() { return gSlot.Close(); }
bool IsOpen() { return gSlot.IsOpen(); }
TLFH109Object* Current() { return gSlot.Current(); }
}  // namespace PhillipsLFH109

}  // namespace vl::dev
