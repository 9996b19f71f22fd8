/*
 * Runs a loop on a thread of its own that waits on an auto-reset event, which the multimedia timer
 * sets every period. On each wake it reads the performance counter, calls the callback, stores the
 * counter and signals the tick event. Period and accuracy changes are only flagged, and the loop
 * applies them by restarting the timer on its next pass. Stop sets terminated_ and then the same
 * wake event. A shared mutex guards the counter so LastCounter can read it from other threads.
 */
#include "devices/TMMTimerThread.h"

#include "devices/WorkerThread.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <mmsystem.h>

#include <mutex>

namespace vl::dev {

TMMTimerThread::TMMTimerThread(UINT periodMs, UINT accuracyMs, TCallback onTimer, int priority)
    : period_(periodMs), accuracy_(accuracyMs), onTimer_(std::move(onTimer)) {
    wake_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    tick_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The thread is created suspended so its priority is set before Execute runs; if it could not
    // be started, thread_ stays null and Stop has nothing to end.
    thread_ = StartWorkerThread(ThreadProc, this, true, &threadId_);
    if (thread_) {
        SetThreadPriority(thread_, priority);
        ResumeThread(thread_);
    }
}

TMMTimerThread::~TMMTimerThread() {
    Stop();
    // If Stop failed, the thread may still be waiting on these events, so they are left open.
    if (thread_) return;  // did not end: its events stay with it
    CloseHandle(wake_);
    CloseHandle(tick_);
}

bool TMMTimerThread::Stop(DWORD timeoutMs) {
    if (!thread_) return true;
    // The flag is set before the event, so the woken loop sees the flag and leaves.
    terminated_ = true;
    SetEvent(wake_);
    if (!vl::WaitForThreadPumping(thread_, timeoutMs)) return false;
    CloseHandle(thread_);
    thread_ = nullptr;
    return true;
}

void TMMTimerThread::SetPeriod(UINT periodMs) {
    period_ = periodMs;
    changed_ = true;
}

void TMMTimerThread::SetAccuracy(UINT accuracyMs) {
    accuracy_ = accuracyMs;
    changed_ = true;
}

int64_t TMMTimerThread::LastCounter() const {
    std::shared_lock<std::shared_mutex> read(counterLock_);
    return counter_;
}

DWORD WINAPI TMMTimerThread::ThreadProc(void* self) {
    static_cast<TMMTimerThread*>(self)->Execute();
    return 0;
}

UINT TMMTimerThread::StartTimer() {
    // TIME_CALLBACK_EVENT_SET makes the timer set wake_ each period instead of calling a function;
    // the call returns 0 when no timer could be made.
    return timeSetEvent(period_.load(), accuracy_.load(), reinterpret_cast<LPTIMECALLBACK>(wake_), 0,
                        TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
}

void TMMTimerThread::Execute() {
    UINT id = StartTimer();
    while (!terminated_) {
        // exchange clears the flag, so one change restarts the timer once, using the period and
        // accuracy current at that moment.
        if (changed_.exchange(false)) {
            if (id) timeKillEvent(id);
            id = StartTimer();
        }
        // Without a timer nothing but Stop sets the event: no busy loop.
        WaitForSingleObject(wake_, INFINITE);
        if (terminated_) break;
        LARGE_INTEGER now{};
        // The counter is read before the callback runs, so it marks the wake-up, not the end of
        // the callback.
        QueryPerformanceCounter(&now);
        if (onTimer_) onTimer_();
        {
            std::unique_lock<std::shared_mutex> write(counterLock_);
            counter_ = now.QuadPart;
        }
        SetEvent(tick_);
    }
    // The timer is killed on leaving, so it stops setting an event that the destructor closes.
    if (id) timeKillEvent(id);
}

}  // namespace vl::dev
