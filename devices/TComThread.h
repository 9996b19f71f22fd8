// The event thread of the serial port component: waits for port events and
// hands each set of events to the port, on the host thread, through the
// port's hidden window, or in the thread itself (the synchronisation method).
#pragma once

#include "devices/ComSettings.h"

#include <windows.h>

#include <atomic>

namespace vl::dev {

class TCustomComPort;

class TComThread {
public:
    // A failing event wait is reported and retried after a pause that grows
    // with each failure in a row; after this many in a row the thread gives up.
    static constexpr int kMaxWaitFailures = 5;
    static constexpr DWORD kFirstBackoffMs = 20;

    // Sets the port's event mask and starts waiting.
    explicit TComThread(TCustomComPort& port);
    // Stops and joins the thread (see Stop).
    ~TComThread();
    TComThread(const TComThread&) = delete;
    TComThread& operator=(const TComThread&) = delete;

    // Sets the stop event and waits for the thread to end while running the
    // host's synchronize requests and messages, so a dispatch in flight
    // finishes. False when the thread did not end in time.
    bool Stop(DWORD timeoutMs = 10000);

    bool Started() const { return thread_ != nullptr; }
    DWORD ThreadId() const { return threadId_; }
    HANDLE ThreadHandle() const { return thread_; }
    // The events of the last wait.
    TComEvents Events() const { return events_.load(); }
    // True once the thread has left its loop (stopped, or given up after
    // failures: it then waits for Stop without using the CPU).
    bool Ended() const { return ended_.load(); }

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Execute();
    void DispatchWait(TComEvents set);

    TCustomComPort& port_;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    std::atomic<TComEvents> events_{0};
    std::atomic<bool> ended_{false};
};

}  // namespace vl::dev
