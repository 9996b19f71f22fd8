/*
 * Reads the Grundig 536 microphone through the serial port component. The constructor sets up the
 * line and routes received characters to RxChar, which passes each byte to ProcessByte;
 * ProcessByte turns changes of the status byte into event texts for the host. Open, Close, IsOpen
 * and Current all hand over to one shared device slot.
 */
#include "devices/G536ComPort.h"

#include "devices/DeviceEvents.h"
#include "devices/G536Raw.h"
#include "devices/OlympusQ24.h"
#include "devices/TSerialDeviceSlot.h"
#include "devices/uVAR.h"

namespace vl::dev::G536ComPort {

namespace {
TSerialDeviceSlot<TG536Object> gSlot;
}

TG536Object::TG536Object(TCommApi& api, const std::string& portName) : port_(api) {
    SetUpFootSwitchPort(port_, portName);
    port_.SetBaudRate(TBaudRate::br1200);
    port_.SetDataBits(TDataBits::dbEight);
    TComParity parity;
    parity.bits = TParityBits::prNone;
    port_.SetParity(parity);
    TComFlowControl flow = port_.Settings().flowControl;
    flow.controlDTR = TDTRFlowControl::dtrEnable;
    flow.controlRTS = TRTSFlowControl::rtsHandshake;
    flow.outCTSFlow = true;
    port_.SetFlowControl(flow);
    port_.OnRxChar = [this](int count) { RxChar(count); };
}

void TG536Object::RxChar(int count) {
    std::string bytes;
    port_.ReadStr(bytes, count);
    // Every byte read, in order: two changes in one read are two events.
    for (char c : bytes) ProcessByte(static_cast<uint8_t>(c));
}

void TG536Object::ProcessByte(uint8_t b) {
    const uint32_t p = PreviousEvent;
    // A repeated byte is no change, so it sends nothing and does not pump.
    if (b == p) return;
    const char* text = nullptr;
    switch (b) {
    case 0x80:
        // A key's release arrives as 0x80, and the previous byte tells which key it was: 0x82 then
        // 0x80 gives "FF-OFF". After any other byte, 0x80 sends nothing.
        text = p == 0x81 ? "REW-OFF" : p == 0x82 ? "FF-OFF" : p == 0x83 ? "LISTEN-OFF" : nullptr;
        break;
    case 0x81: text = EventText(TDeviceEvent::RewOn); break;
    case 0x82: text = EventText(TDeviceEvent::FfOn); break;
    case 0x83: text = EventText(TDeviceEvent::ListenOn); break;
    default: break;
    }
    // The lamp bytes are no key state (as for the raw microphone).
    if (b != G536Raw::kLampOn && b != G536Raw::kLampOff) PreviousEvent = b;
    if (text) SendDeviceEvent(text);
    // Messages are pumped after every byte that differs from the previous one, whether or not a
    // text was sent.
    PumpMessages();
}

int32_t Open(const std::string& port, HWND host, TCommApi& api) { return gSlot.Open(port, host, api); }
int32_t Close() { return gSlot.Close(); }
bool IsOpen() { return gSlot.IsOpen(); }
TG536Object* Current() { return gSlot.Current(); }

}  // namespace vl::dev::G536ComPort
