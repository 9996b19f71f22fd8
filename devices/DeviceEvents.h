// The event vocabulary of the device library: the texts a host window
// receives for pedal and button changes, and the state word each one leaves
// for GetStatusEx.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vl::dev {

enum class TDeviceEvent {
    RewOn, RewOff, FfOn, FfOff, ListenOn, ListenOff, EolOn, EolOff,
    RecordOn, RecordOff, InsOvwrOn, InsOvwrOff, IndexOn, IndexOff,
};

// "REW-ON", "FF-OFF", "INS/OVWR-ON", ...
const char* EventText(TDeviceEvent e);

// The DeviceState word of the event: REW 1/2, FF 3/4, LISTEN 5/6, EOL 10/20,
// RECORD 30/40, INS/OVWR 50/60, INDEX 70/80 (on/off).
uint32_t EventStateWord(TDeviceEvent e);

// The text of a state word ("" for 0 or a word no event sets).
std::string EventTextOfState(uint32_t state);

// The state word after a key is let go: the "-OFF" word of a REW, FF or
// LISTEN press (1 -> 2, 3 -> 4, 5 -> 6) in previous; state otherwise.
uint32_t PedalRelease(uint32_t previous, uint32_t state);

// Text of an event from a device with a slide switch: the text, a blank and
// the slider position (0 = stop, 1 = play), e.g. "RECORD-ON 1".
std::string EventTextWithSlider(TDeviceEvent e, int slider);

// The event a text names (the slider suffix is ignored); false for any other text.
bool ParseEventText(std::string_view text, TDeviceEvent& e);

}  // namespace vl::dev
