/*
 * Maps each device event to its text and state word through one table, and looks events up again
 * from a state word or a received text. Lookups by event index the table directly, so its row
 * order must match the enum order.
 */
#include "devices/DeviceEvents.h"

#include <iterator>

namespace vl::dev {

namespace {

struct TEventRow {
    TDeviceEvent event;
    const char* text;
    uint32_t state;
};

constexpr TEventRow kEvents[] = {
    {TDeviceEvent::RewOn, "REW-ON", 1},           {TDeviceEvent::RewOff, "REW-OFF", 2},
    {TDeviceEvent::FfOn, "FF-ON", 3},             {TDeviceEvent::FfOff, "FF-OFF", 4},
    {TDeviceEvent::ListenOn, "LISTEN-ON", 5},     {TDeviceEvent::ListenOff, "LISTEN-OFF", 6},
    {TDeviceEvent::EolOn, "EOL-ON", 10},          {TDeviceEvent::EolOff, "EOL-OFF", 20},
    {TDeviceEvent::RecordOn, "RECORD-ON", 30},    {TDeviceEvent::RecordOff, "RECORD-OFF", 40},
    {TDeviceEvent::InsOvwrOn, "INS/OVWR-ON", 50}, {TDeviceEvent::InsOvwrOff, "INS/OVWR-OFF", 60},
    {TDeviceEvent::IndexOn, "INDEX-ON", 70},      {TDeviceEvent::IndexOff, "INDEX-OFF", 80},
};

// Indexes by the enum's underlying value, so kEvents must list events in declaration order.
const TEventRow& Row(TDeviceEvent e) {
    return kEvents[static_cast<size_t>(e)];
}

}  // namespace

const char* EventText(TDeviceEvent e) { return Row(e).text; }

uint32_t EventStateWord(TDeviceEvent e) { return Row(e).state; }

// Linear search; 0 and unknown words match no row and give an empty string.
std::string EventTextOfState(uint32_t state) {
    for (const auto& row : kEvents)
        if (row.state == state) return row.text;
    return {};
}

uint32_t PedalRelease(uint32_t previous, uint32_t state) {
    switch (previous) {
    case 1: return 2;
    case 3: return 4;
    case 5: return 6;
    default: return state;
    }
}

std::string EventTextWithSlider(TDeviceEvent e, int slider) {
    std::string t = Row(e).text;
    t += ' ';
    // Any nonzero slider counts as 1.
    t += slider ? '1' : '0';
    return t;
}

bool ParseEventText(std::string_view text, TDeviceEvent& e) {
    auto blank = text.find(' ');
    // Only the part before the first blank is matched, so "RECORD-ON 1" yields RecordOn; e stays
    // unchanged when nothing matches.
    if (blank != std::string_view::npos) text = text.substr(0, blank);
    for (const auto& row : kEvents) {
        if (text == row.text) {
            e = row.event;
            return true;
        }
    }
    return false;
}

}  // namespace vl::dev
