// The two timers the kernel derives from the library timers:
// - TWaveTimer: the 5 ms driver of the position clock. It runs on its own
//   thread and only adds its interval to the kernel clock (position and the
//   milliseconds added since the last buffer correction), which are atomic.
// - TWaveTimerPR: the player's 100 ms spooling tick, a window timer on the
//   user-interface thread; the player sets its callback.
// Both are created disabled.
#pragma once

#include "soundkernel/libshared/VLTimer.h"

namespace vl {

class TWaveTimer : public TVLTimer {
public:
    static constexpr UINT kInterval = 5;
    TWaveTimer();
};

class TWaveTimerPR : public TTimer {
public:
    static constexpr UINT kInterval = 100;
    TWaveTimerPR();
};

// Enables or disables the kernel's current wave timer; nothing without one.
// Callers that must leave it alone during a beep check BeepPlaying() first.
void EnableKernelWaveTimer(bool enabled);

}  // namespace vl
