/*
 * Provides hidden utility windows that carry their own procedure and data pointer, a
 * window-message timer (TTimer), and a timer whose callback runs on a thread of its own (TVLTimer
 * over TVLTimerThread). All utility windows share one window class, which is registered when the
 * first window is made and unregistered when the last one goes; a mutex guards the count. TTimer
 * re-arms its window timer on every change to its settings, and its window procedure forwards
 * WM_TIMER to the callback. TVLTimer keeps its settings on the caller's side and copies them into
 * the thread's shared State on enable or change; the thread reads them there under State::lock.
 */
#include "soundkernel/libshared/VLTimer.h"

#include <mmsystem.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "soundkernel/libshared/D6DLLSynchronizer.h"

namespace vl {

// ---------------------------------------------------------------------------
// Utility windows

namespace {

const char kUtilWindowClass[] = "VLUtilWindow";

// Window extra slots: the procedure and its data.
constexpr int kProcSlot = 0;
// The data pointer sits in the second LONG_PTR slot, which is why AddClassUser registers the class
// with two LONG_PTRs of window extra space.
constexpr int kDataSlot = sizeof(LONG_PTR);

std::mutex g_classLock;
int g_classUsers = 0;

LRESULT CALLBACK UtilWindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The procedure slot is read on every message. It is zero for messages sent during
    // CreateWindowExA, before AllocateUtilWindow stores it, and after DeallocateUtilWindow clears
    // it, so those messages go to DefWindowProcA.
    auto proc = reinterpret_cast<TUtilWindowProc>(GetWindowLongPtrA(wnd, kProcSlot));
    if (proc) return proc(reinterpret_cast<void*>(GetWindowLongPtrA(wnd, kDataSlot)), wnd, msg, wp, lp);
    return DefWindowProcA(wnd, msg, wp, lp);
}

bool AddClassUser() {
    std::lock_guard<std::mutex> guard(g_classLock);
    if (g_classUsers == 0) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = UtilWindowProc;
        wc.cbWndExtra = 2 * sizeof(LONG_PTR);
        wc.hInstance = ThisModule();
        wc.lpszClassName = kUtilWindowClass;
        // A class that is already registered counts as success, so the user count still goes up
        // and the later ReleaseClassUser calls balance it.
        if (!RegisterClassA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    }
    ++g_classUsers;
    return true;
}

void ReleaseClassUser() {
    std::lock_guard<std::mutex> guard(g_classLock);
    if (g_classUsers > 0 && --g_classUsers == 0) UnregisterClassA(kUtilWindowClass, ThisModule());
}

}  // namespace

HINSTANCE ThisModule() {
    HMODULE mod = nullptr;
    // Finds the module that contains this function's code without adding a reference that would
    // need freeing; on failure mod stays null.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&ThisModule), &mod);
    return mod;
}

HWND AllocateUtilWindow(TUtilWindowProc proc, void* data) {
    if (!AddClassUser()) return nullptr;
    HWND wnd = CreateWindowExA(WS_EX_TOOLWINDOW, kUtilWindowClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               ThisModule(), nullptr);
    if (!wnd) {
        ReleaseClassUser();
        return nullptr;
    }
    // The data is stored before the procedure, so once the procedure can be found its data pointer
    // is already in place.
    SetWindowLongPtrA(wnd, kDataSlot, reinterpret_cast<LONG_PTR>(data));
    SetWindowLongPtrA(wnd, kProcSlot, reinterpret_cast<LONG_PTR>(proc));
    return wnd;
}

void DeallocateUtilWindow(HWND wnd) {
    if (!wnd) return;
    // Clearing the procedure first sends WM_DESTROY and every later message to the default
    // procedure, not to an owner that may be going away.
    SetWindowLongPtrA(wnd, kProcSlot, 0);
    DestroyWindow(wnd);
    ReleaseClassUser();
}

// ---------------------------------------------------------------------------
// TTimer

TTimer::TTimer() { wnd_ = AllocateUtilWindow(&TTimer::WndProc, this); }

TTimer::~TTimer() {
    enabled_ = false;
    // With enabled_ false, UpdateTimer kills the window timer before the window is destroyed.
    UpdateTimer();
    DeallocateUtilWindow(wnd_);
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    UpdateTimer();
}

void TTimer::SetInterval(UINT ms) {
    if (ms == interval_) return;
    interval_ = ms;
    UpdateTimer();
}

void TTimer::SetOnTimer(TCallback callback) {
    // Always re-arms; an empty callback stops the window timer.
    callback_ = std::move(callback);
    UpdateTimer();
}

void TTimer::UpdateTimer() {
    if (!wnd_) return;
    // The timer is always killed and then set again, so a new interval counts from now; KillTimer
    // simply fails when no timer exists.
    KillTimer(wnd_, kTimerId);
    if (interval_ != 0 && enabled_ && callback_) {
        // The exception leaves whichever setter triggered the update, after that setter has
        // already stored its new value.
        if (!SetTimer(wnd_, kTimerId, interval_, nullptr)) throw std::runtime_error("Not enough timers available");
    }
}

LRESULT TTimer::WndProc(void* data, HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == kTimerId) {
        auto* self = static_cast<TTimer*>(data);
        // A copy: the callback may replace itself or free the timer's owner state.
        TCallback cb = self->callback_;
        if (cb) {
            try {
                // Exceptions from the callback are swallowed here, so none pass through the window
                // procedure into the message loop.
                cb();
            } catch (...) {
            }
        }
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// TVLTimerThread

struct TVLTimerThread::State {
    std::mutex lock;
    UINT interval = 1000;
    TVLTimer::TCallback callback;
    std::atomic<bool> running{false};
    std::atomic<bool> terminated{false};
    HANDLE gate = nullptr;  // auto-reset: wakes a parked thread
    HANDLE tick = nullptr;  // auto-reset: set by the multimedia timer
    HANDLE done = nullptr;  // manual-reset: the thread has left its loop
    MMRESULT timerId = 0;
    // The period the current multimedia timer was made with; it is compared with interval to
    // notice a change.
    UINT timerInterval = 0;

    ~State() {
        if (gate) CloseHandle(gate);
        if (tick) CloseHandle(tick);
        if (done) CloseHandle(done);
    }

    void StopTimer() {
        if (timerId) timeKillEvent(timerId);
        timerId = 0;
        timerInterval = 0;
    }

    void Execute() {
        while (!terminated) {
            UINT period;
            {
                std::lock_guard<std::mutex> guard(lock);
                period = interval;
            }
            if (!running || period == 0) {
                StopTimer();
                // gate is auto-reset, so one Resume or destructor SetEvent lets a single wait
                // through; the loop then reads running and terminated again.
                WaitForSingleObject(gate, INFINITE);
                continue;
            }
            // Example: the interval goes from 5 to 20 while running; timerInterval is still 5, so
            // the 5 ms timer is killed and a 20 ms one is made.
            if (timerId == 0 || timerInterval != period) {
                StopTimer();
                // Clearing tick drops a signal left over from the old timer or from Park, so the
                // first wait belongs to the new period.
                ResetEvent(tick);
                timerId = timeSetEvent(period, 0, reinterpret_cast<LPTIMECALLBACK>(tick), 0,
                                       TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
                timerInterval = period;
            }
            // Without a multimedia timer the wait's timeout still paces the calls.
            WaitForSingleObject(tick, 2 * period);
            // Checked again after the wait, because Park and the destructor set tick to cut the
            // wait short.
            if (terminated || !running) continue;
            TVLTimer::TCallback cb;
            {
                std::lock_guard<std::mutex> guard(lock);
                // The callback is copied under the lock and called outside it, so a Configure from
                // any thread, the callback's own included, never waits for a running callback.
                cb = callback;
            }
            if (cb) {
                try {
                    cb();
                } catch (...) {
                }
            }
        }
        StopTimer();
    }
};

namespace {

DWORD WINAPI TimerThreadMain(void* param) {
    // The thread keeps the state alive until it ends, also when its owner
    // gave up waiting (a destructor called from the callback).
    auto* holder = static_cast<std::shared_ptr<TVLTimerThread::State>*>(param);
    // The heap holder exists only to carry one shared_ptr through CreateThread's void pointer;
    // ownership moves into this local and the holder is freed.
    std::shared_ptr<TVLTimerThread::State> state = std::move(*holder);
    delete holder;
    state->Execute();
    // Last act: the owner waits for this, not for the thread handle, so a
    // library can free its timers while the loader lock is held.
    SetEvent(state->done);
    return 0;
}

}  // namespace

TVLTimerThread::TVLTimerThread() : state_(std::make_shared<State>()) {
    state_->gate = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    state_->tick = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    state_->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!state_->gate || !state_->tick || !state_->done) throw std::runtime_error("Timer thread events not created");
    auto* holder = new std::shared_ptr<State>(state_);
    thread_ = CreateThread(nullptr, 0, TimerThreadMain, holder, 0, &threadId_);
    if (!thread_) {
        // The holder is freed here only when no thread started; otherwise TimerThreadMain frees
        // it.
        delete holder;
        throw std::runtime_error("Timer thread not created");
    }
}

TVLTimerThread::~TVLTimerThread() {
    // terminated is set before both events are signalled, so the thread sees it whichever wait it
    // is in.
    state_->terminated = true;
    SetEvent(state_->gate);
    SetEvent(state_->tick);
    // On the timer thread itself (the callback freeing its timer), waiting would never end; the
    // thread leaves its loop once the callback returns, and its own shared_ptr keeps State alive.
    if (GetCurrentThreadId() != threadId_) {
        const HANDLE ends[] = {state_->done, thread_};
        WaitForAnyPumping(ends, 2);
    }
    CloseHandle(thread_);
}

void TVLTimerThread::Configure(UINT intervalMs, TVLTimer::TCallback callback) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->interval = intervalMs;
    state_->callback = std::move(callback);
}

void TVLTimerThread::Resume() {
    state_->running = true;
    // running is set before gate is signalled, so the woken thread sees it. A Resume while already
    // running leaves gate set; the next park then returns at once and parks again.
    SetEvent(state_->gate);
}

void TVLTimerThread::Park() {
    state_->running = false;
    // Wake a thread waiting for its tick so it parks now rather than a period later.
    SetEvent(state_->tick);
}

bool TVLTimerThread::Running() const { return state_->running; }

// ---------------------------------------------------------------------------
// TVLTimer

TVLTimer::TVLTimer() : thread_(std::make_unique<TVLTimerThread>()) {}

TVLTimer::~TVLTimer() {
    SetEnabled(false);
    thread_.reset();
}

void TVLTimer::PushSettings() { thread_->Configure(interval_, callback_); }

void TVLTimer::SetEnabled(bool enabled) {
    // Only real changes reach the thread, so two enables and one disable leave it parked.
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) {
        PushSettings();
        thread_->Resume();
    } else {
        thread_->Park();
    }
}

void TVLTimer::SetInterval(UINT ms) {
    interval_ = ms;
    if (enabled_) {
        PushSettings();
        thread_->Resume();  // a parked thread (interval 0) may now run
    }
}

void TVLTimer::SetOnTimer(TCallback callback) {
    callback_ = std::move(callback);
    // While disabled, the callback is kept only here; it reaches the thread on the next enable.
    if (enabled_) PushSettings();
}

}  // namespace vl
