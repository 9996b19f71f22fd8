/*
 * Sets up the kernel's 5 ms clock timer and the player's 100 ms timer, and switches the current
 * wave timer on or off.
 */
#include "soundkernel/uWaveTimer.h"

#include "soundkernel/uKernelState.h"

namespace vl {

TWaveTimer::TWaveTimer() {
    SetInterval(kInterval);
    SetOnTimer([] { KernelClock().Advance(kInterval); });
}

TWaveTimerPR::TWaveTimerPR() {
    SetEnabled(false);
    SetInterval(kInterval);
}

void EnableKernelWaveTimer(bool enabled) {
    if (TWaveTimer* t = CurrentWaveTimer()) t->SetEnabled(enabled);
}

}  // namespace vl
