/*
 * Keeps the timer's settings and starts or ends a TMMTimerThread as the timer is enabled, so
 * Enabled is true exactly while a thread object is held. Changes to resolution and accuracy are
 * passed on to a running thread, and the period is also kept in performance-counter counts.
 */
#include "devices/THighResTimer.h"

namespace vl::dev {

namespace {

// GetVersion sets its high bit on Windows 9x and clears it on NT.
bool IsWindowsNT() { return (GetVersion() & 0x80000000u) == 0; }

}  // namespace

THighResTimer::THighResTimer() {
    minimumAccuracy_ = IsWindowsNT() ? 1 : 5;
    resolution_ = minimumAccuracy_;
    LARGE_INTEGER freq{};
    // If the frequency cannot be read, counts per microsecond stays 0, and so does the period in
    // counts.
    if (QueryPerformanceFrequency(&freq)) countsPerMicrosecond_ = static_cast<double>(freq.QuadPart) / 1e6;
    RecomputePeriod();
}

THighResTimer::~THighResTimer() {
    // Callbacks of an owner that is going away are not called.
    OnStop = nullptr;
    SetEnabled(false);
}

void THighResTimer::SetEnabled(bool enabled) {
    if (enabled == Enabled()) return;
    if (enabled) {
        thread_ = std::make_unique<TMMTimerThread>(resolution_, accuracy_, OnTimer, priority_);
        if (OnStart) OnStart();
    } else {
        if (!thread_->Stop()) {
            // A callback that never returns keeps its thread: leave both be.
            (void)thread_.release();
        }
        // The thread is let go either way, so Enabled turns false and OnStop still runs.
        thread_.reset();
        if (OnStop) OnStop();
    }
}

void THighResTimer::SetResolution(UINT ms) {
    // 0 falls back to the minimum accuracy, e.g. 1 ms on NT.
    resolution_ = ms ? ms : minimumAccuracy_;
    RecomputePeriod();
    if (thread_) thread_->SetPeriod(resolution_);
}

void THighResTimer::SetAccuracy(UINT ms) {
    accuracy_ = ms;
    if (thread_) thread_->SetAccuracy(accuracy_);
}

void THighResTimer::RecomputePeriod() {
    // Worked example: a 10 MHz counter gives 10 counts per microsecond, and a 5 ms resolution
    // gives 10 × 1000 × 5 = 50,000 counts.
    periodCounts_ = static_cast<int64_t>(countsPerMicrosecond_ * 1000.0 * resolution_);
}

}  // namespace vl::dev
