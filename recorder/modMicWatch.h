// The microphone watchdog of a recording: a take whose position text stays
// empty (no sound has arrived yet) is paused in its sixth silent second.
// Plain rules; the main window runs them from its blink timer.
#pragma once

#include <cstdint>
#include <string>

namespace vlpc {

// Silent seconds in a row after which the take is paused.
inline constexpr uint32_t kMicSilentTickLimit = 5;

struct MicWatchStep {
    uint32_t silentTicks;  // the counter to keep for the next second
    bool pauseTake;        // pause the take and tell the user
};

// One second of the watchdog. positionText: the window's position label.
MicWatchStep MicWatchRule(uint32_t silentTicks, const std::string& positionText);

// The message shown when the take was paused.
std::string MicProblemText(bool german);

}  // namespace vlpc
