#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

#include "soundkernel/libshared/VLTimer.h"
#include "soundkernel/libshared/uVar.h"

namespace vl {

namespace {

struct TSyncRequest {
    std::function<void()> fn;
    bool wait = false;  // a worker waits for it (Synchronize)
    bool done = false;
    std::exception_ptr error;
};

// Module-wide: the helper, its thread and the pending requests. One lock
// guards all of them; requests run outside it.
struct TSyncState {
    std::mutex lock;
    std::condition_variable doneChanged;
    std::deque<std::shared_ptr<TSyncRequest>> pending;
    TSyncHelper* current = nullptr;
    DWORD hostThread = 0;
    bool wake = true;
};

TSyncState& State() {
    static TSyncState state;
    return state;
}

// Called with the lock held: posting does not block.
void WakeHost(TSyncState& s) {
    if (s.current && s.wake && s.current->Window()) PostMessageA(s.current->Window(), TSyncHelper::kSyncMessage, 0, 0);
}

void Enqueue(std::function<void()> fn, bool wait) {
    if (!fn) return;
    TSyncState& s = State();
    auto req = std::make_shared<TSyncRequest>();
    req->fn = std::move(fn);
    req->wait = wait;
    std::unique_lock<std::mutex> guard(s.lock);
    if (!s.current || GetCurrentThreadId() == s.hostThread) {
        guard.unlock();
        if (wait) {
            req->fn();
        } else {
            try {
                req->fn();
            } catch (...) {
            }
        }
        return;
    }
    s.pending.push_back(req);
    WakeHost(s);
    if (!wait) return;
    s.doneChanged.wait(guard, [&] { return req->done; });
    guard.unlock();
    if (req->error) std::rethrow_exception(req->error);
}

}  // namespace

TSyncHelper::TSyncHelper() {
    threadId_ = GetCurrentThreadId();
    wnd_ = AllocateUtilWindow(&TSyncHelper::WndProc, this);
    {
        TSyncState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.current = this;
        s.hostThread = threadId_;
        s.wake = true;
    }
    // The post of a worker can be lost (a full queue, a host that removes our
    // messages); the timer makes sure requests still run.
    timer_ = std::make_unique<TTimer>();
    timer_->SetInterval(kTimerInterval);
    timer_->SetOnTimer([wnd = wnd_] { PostMessageA(wnd, kSyncMessage, 0, 0); });
    timer_->SetEnabled(true);
}

TSyncHelper::~TSyncHelper() {
    timer_->SetEnabled(false);
    timer_->SetOnTimer(nullptr);
    timer_.reset();
    std::deque<std::shared_ptr<TSyncRequest>> dropped;
    {
        TSyncState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.current == this) {
            s.current = nullptr;
            s.hostThread = 0;
            dropped.swap(s.pending);
            for (auto& r : dropped) r->done = true;
        }
    }
    State().doneChanged.notify_all();
    if (wnd_) DeallocateUtilWindow(wnd_);
    wnd_ = nullptr;
}

TSyncHelper* TSyncHelper::Current() {
    TSyncState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.current;
}

void TSyncHelper::SetWakeOnRequest(bool on) {
    TSyncState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.current == this) s.wake = on;
}

LRESULT TSyncHelper::WndProc(void* data, HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kSyncMessage) {
        CheckSynchronize();
        return 0;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

void Synchronize(std::function<void()> fn) { Enqueue(std::move(fn), true); }

void Queue(std::function<void()> fn) { Enqueue(std::move(fn), false); }

bool SynchronizePending() {
    TSyncState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return !s.pending.empty();
}

bool CheckSynchronize() {
    TSyncState& s = State();
    std::deque<std::shared_ptr<TSyncRequest>> batch;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.current || GetCurrentThreadId() != s.hostThread) return false;
        batch.swap(s.pending);
    }
    if (batch.empty()) return false;
    for (auto& req : batch) {
        try {
            req->fn();
        } catch (...) {
            if (req->wait) req->error = std::current_exception();
        }
        req->fn = nullptr;  // captured objects are released on this thread
        {
            std::lock_guard<std::mutex> guard(s.lock);
            req->done = true;
        }
        s.doneChanged.notify_all();
    }
    return true;
}

bool WaitForThreadPumping(HANDLE thread, DWORD timeoutMs) { return WaitForAnyPumping(&thread, 1, timeoutMs); }

bool WaitForAnyPumping(const HANDLE* handles, DWORD count, DWORD timeoutMs) {
    if (!handles || count == 0 || count >= MAXIMUM_WAIT_OBJECTS) return false;
    for (DWORD i = 0; i < count; ++i) {
        if (!handles[i]) return false;
    }
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD remaining = INFINITE;
        if (timeoutMs != INFINITE) {
            DWORD spent = GetTickCount() - start;
            remaining = spent >= timeoutMs ? 0 : timeoutMs - spent;
        }
        // MWMO_INPUTAVAILABLE: messages that were already waiting (seen by an
        // earlier peek but not removed) wake the wait too, not only new ones.
        DWORD r = MsgWaitForMultipleObjectsEx(count, handles, remaining, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        if (r < WAIT_OBJECT_0 + count) return true;
        if (r == WAIT_OBJECT_0 + count) {
            CheckSynchronize();
            PumpMessages();
            continue;
        }
        // A request queued while we were not looking wakes nobody when the
        // wake-up is off; run it before giving up on a timeout.
        CheckSynchronize();
        if (r == WAIT_TIMEOUT) return WaitForMultipleObjects(count, handles, FALSE, 0) < WAIT_OBJECT_0 + count;
        return false;
    }
}

}  // namespace vl
