// Kernel-wide values that several units of the sound kernel share: the
// position clock and what the 5 ms wave timer has added to it since the last
// correction by a returned buffer. Both are touched by the multimedia-timer
// thread as well as by the user-interface thread, so they are atomic.
#pragma once

#include <atomic>

namespace vl {

class TWaveTimer;

struct TKernelClock {
    // Milliseconds from the start of the sound data.
    std::atomic<double> position{0.0};
    // Milliseconds the wave timer added since the last buffer correction.
    std::atomic<double> accumulated{0.0};

    void Advance(double ms) {
        AddTo(position, ms);
        AddTo(accumulated, ms);
    }
    // Takes back what the timer added since the last correction.
    void TakeBackAccumulated() {
        double a = accumulated.exchange(0.0);
        AddTo(position, -a);
    }
    void Reset() {
        position = 0.0;
        accumulated = 0.0;
    }

    static void AddTo(std::atomic<double>& v, double d) {
        double cur = v.load();
        while (!v.compare_exchange_weak(cur, cur + d)) {
        }
    }
};

// The one clock of the loaded kernel.
TKernelClock& KernelClock();

// The wave timer of the newest sound-file stream, or null. The stream that
// creates a wave timer makes it current; the stream's destructor frees it and
// clears this. The wave devices enable and disable whatever is current.
// Touched on the user-interface thread only.
TWaveTimer* CurrentWaveTimer();
void SetCurrentWaveTimer(TWaveTimer* timer);

// True while a beep plays: the wave devices then leave the wave timer alone.
bool BeepPlaying();
void SetBeepPlaying(bool playing);

// The values of the kernel's copy of the file record that the input clock
// needs (recorded bytes -> milliseconds). Refreshed with the kernel's copy.
struct TKernelFileValues {
    double sampleRate = 0.0;
    int channels = 0;
};
TKernelFileValues& KernelFileValues();

}  // namespace vl
