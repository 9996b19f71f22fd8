// The worker of THighResTimer: a periodic multimedia timer sets an event, and
// this thread wakes on it, reads the performance counter and calls the
// timer's callback on its own thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <shared_mutex>

namespace vl::dev {

class TMMTimerThread {
public:
    using TCallback = std::function<void()>;

    // Starts at once with the given period and timer resolution (ms).
    TMMTimerThread(UINT periodMs, UINT accuracyMs, TCallback onTimer, int priority);
    // Terminates and waits (see Stop).
    ~TMMTimerThread();
    TMMTimerThread(const TMMTimerThread&) = delete;
    TMMTimerThread& operator=(const TMMTimerThread&) = delete;

    // Ends the thread and waits for it while running the host's synchronize
    // requests and messages. False when it did not end in time.
    bool Stop(DWORD timeoutMs = 10000);

    // Take effect at the next tick: the multimedia timer is restarted.
    void SetPeriod(UINT periodMs);
    void SetAccuracy(UINT accuracyMs);

    // Performance-counter value read at the last tick (0 before the first).
    int64_t LastCounter() const;
    // Set after every tick (auto-reset).
    HANDLE TickEvent() const { return tick_; }
    DWORD ThreadId() const { return threadId_; }
    HANDLE ThreadHandle() const { return thread_; }

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Execute();
    UINT StartTimer();

    std::atomic<UINT> period_;
    std::atomic<UINT> accuracy_;
    std::atomic<bool> changed_{false};
    std::atomic<bool> terminated_{false};
    TCallback onTimer_;
    HANDLE wake_ = nullptr;  // set by the multimedia timer, and by Stop
    HANDLE tick_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    mutable std::shared_mutex counterLock_;
    int64_t counter_ = 0;
};

}  // namespace vl::dev
