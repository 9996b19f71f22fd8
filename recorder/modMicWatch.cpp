#include "recorder/modMicWatch.h"

namespace vlpc {

MicWatchStep MicWatchRule(uint32_t silentTicks, const std::string& positionText) {
    // The position label is written as soon as the take has any length, so
    // an empty label means the input has delivered nothing yet.
    if (!positionText.empty()) return {0, false};
    uint32_t ticks = silentTicks + 1;
    if (ticks > kMicSilentTickLimit) return {0, true};
    return {ticks, false};
}

std::string MicProblemText(bool german) {
    return german ? "Es liegt ein Problem mit dem Mikrofon vor" : "The microphone is not adjusted properly";
}

}  // namespace vlpc
