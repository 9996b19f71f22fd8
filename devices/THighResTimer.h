// A periodic timer with millisecond resolution whose callback runs on a
// thread of its own (TMMTimerThread). The record key of the Grundig hand
// microphone is timed with it.
#pragma once

#include "devices/TMMTimerThread.h"

#include <windows.h>

#include <functional>
#include <memory>

namespace vl::dev {

class THighResTimer {
public:
    using TCallback = std::function<void()>;

    // Disabled; accuracy 0; resolution = the minimum accuracy (1 ms on
    // Windows NT, 5 ms otherwise).
    THighResTimer();
    ~THighResTimer();
    THighResTimer(const THighResTimer&) = delete;
    THighResTimer& operator=(const THighResTimer&) = delete;

    // Enabling starts a TMMTimerThread, then calls OnStart; disabling ends
    // and joins it, then calls OnStop.
    void SetEnabled(bool enabled);
    bool Enabled() const { return thread_ != nullptr; }

    // Period in ms; takes effect at the next tick.
    void SetResolution(UINT ms);
    UINT Resolution() const { return resolution_; }
    void SetAccuracy(UINT ms);
    UINT Accuracy() const { return accuracy_; }
    UINT MinimumAccuracy() const { return minimumAccuracy_; }
    void SetThreadPriority(int priority) { priority_ = priority; }
    int ThreadPriority() const { return priority_; }

    // The performance counter's counts per microsecond, and the period in counts.
    double CountsPerMicrosecond() const { return countsPerMicrosecond_; }
    int64_t PeriodCounts() const { return periodCounts_; }
    // The processor's time-stamp counter is never used here.
    bool UseTSC() const { return false; }

    // OnTimer runs on the timer thread; OnStart and OnStop on the caller's.
    TCallback OnTimer, OnStart, OnStop;

    const TMMTimerThread* Thread() const { return thread_.get(); }

private:
    void RecomputePeriod();

    UINT minimumAccuracy_;
    UINT accuracy_ = 0;
    UINT resolution_;
    int priority_ = THREAD_PRIORITY_NORMAL;
    double countsPerMicrosecond_ = 0;
    int64_t periodCounts_ = 0;
    std::unique_ptr<TMMTimerThread> thread_;
};

}  // namespace vl::dev
