// Timers of the libraries:
// - TTimer: a window-message timer (timer id 1 on a hidden window of its own);
//   its callback runs on the thread that created it.
// - TVLTimer: a multimedia timer whose callback runs on a thread of its own
//   (TVLTimerThread). Disabling parks that thread on an event; it is never
//   suspended, so a thread holding a lock (heap, loader, our own) cannot be
//   frozen by it.
// - AllocateUtilWindow: the hidden windows both this unit and the synchronize
//   helper use. Each library carries its own copy of this unit, so the window
//   class is registered with the library's own module handle.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

namespace vl {

// Window procedure of a utility window: data is the pointer given at allocation.
using TUtilWindowProc = LRESULT (*)(void* data, HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

// A hidden top-level window (never shown) owned by the calling thread. Messages
// go to proc; with a null proc, to the default window procedure. Null on failure.
HWND AllocateUtilWindow(TUtilWindowProc proc, void* data);
void DeallocateUtilWindow(HWND wnd);

// Module handle of the library (or program) this unit is linked into.
HINSTANCE ThisModule();

class TTimer {
public:
    using TCallback = std::function<void()>;

    // Enabled, interval 1000 ms, no callback (so no window timer yet).
    TTimer();
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    // Every change re-arms: the window timer runs only while enabled with a
    // nonzero interval and a callback.
    void SetEnabled(bool enabled);
    void SetInterval(UINT ms);
    void SetOnTimer(TCallback callback);

    bool Enabled() const { return enabled_; }
    UINT Interval() const { return interval_; }
    HWND Window() const { return wnd_; }
    // Identifier of the window timer on Window().
    static constexpr UINT_PTR kTimerId = 1;

private:
    static LRESULT WndProc(void* data, HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    void UpdateTimer();

    HWND wnd_ = nullptr;
    bool enabled_ = true;
    UINT interval_ = 1000;
    TCallback callback_;
};

class TVLTimerThread;

class TVLTimer {
public:
    // Runs on the timer's own thread, not on the user-interface thread.
    using TCallback = std::function<void()>;

    // Disabled, interval 1000 ms, no callback. The thread starts parked.
    TVLTimer();
    virtual ~TVLTimer();
    TVLTimer(const TVLTimer&) = delete;
    TVLTimer& operator=(const TVLTimer&) = delete;

    // No change when equal. Enabling hands interval and callback to the thread
    // and wakes it; disabling parks it before its next callback (a callback
    // already running finishes). Never waits for the thread, so a callback may
    // wait for the thread that disables the timer without a deadlock.
    void SetEnabled(bool enabled);
    void SetInterval(UINT ms);
    void SetOnTimer(TCallback callback);

    bool Enabled() const { return enabled_; }
    UINT Interval() const { return interval_; }

private:
    void PushSettings();

    bool enabled_ = false;
    UINT interval_ = 1000;
    TCallback callback_;
    std::unique_ptr<TVLTimerThread> thread_;
};

// The thread of a TVLTimer. Holds its own copy of interval and callback, an
// auto-reset event that a periodic multimedia timer sets on every period
// (TIME_PERIODIC | TIME_CALLBACK_EVENT_SET), and the multimedia timer id; the
// multimedia timer runs only while the thread is not parked. Each period the
// thread waits for the event at most twice the interval, then calls the callback.
class TVLTimerThread {
public:
    TVLTimerThread();
    // Ends the thread and waits for it, running synchronize requests and
    // messages meanwhile (its callback may be waiting in one). Called from the
    // thread's own callback it does not wait; the thread then ends by itself.
    ~TVLTimerThread();
    TVLTimerThread(const TVLTimerThread&) = delete;
    TVLTimerThread& operator=(const TVLTimerThread&) = delete;

    void Configure(UINT intervalMs, TVLTimer::TCallback callback);
    void Resume();
    void Park();
    // Thread is running (not parked) as seen by the last Resume/Park.
    bool Running() const;
    DWORD ThreadId() const { return threadId_; }

    struct State;

private:
    std::shared_ptr<State> state_;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
};

}  // namespace vl
