/*
 * Keeps the kernel-wide shared values: the clock and the file values are function-local statics
 * made on first call, and the current wave timer and beep flag are plain file-scope variables.
 */
#include "soundkernel/uKernelState.h"

namespace vl {

TKernelClock& KernelClock() {
    static TKernelClock clock;
    return clock;
}

namespace {
TWaveTimer* g_currentWaveTimer = nullptr;
bool g_beepPlaying = false;
}  // namespace

TWaveTimer* CurrentWaveTimer() { return g_currentWaveTimer; }
void SetCurrentWaveTimer(TWaveTimer* timer) { g_currentWaveTimer = timer; }

bool BeepPlaying() { return g_beepPlaying; }
void SetBeepPlaying(bool playing) { g_beepPlaying = playing; }

TKernelFileValues& KernelFileValues() {
    static TKernelFileValues values;
    return values;
}

}  // namespace vl
