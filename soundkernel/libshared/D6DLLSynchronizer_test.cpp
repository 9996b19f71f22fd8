/*
 * Checks that requests from worker threads run on the thread that created the helper, whether they
 * are carried there by the wake-up post, by the timer alone, or by WaitForThreadPumping. Further
 * tests check that requests run inline on the host and that a request's exception is raised again
 * in its worker. They also cover Queue, which does not block; freeing a helper, which releases a
 * waiting worker; and calls with no helper, which run on the caller's thread. Each fixture test
 * owns a helper made on the test thread.
 */
#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

namespace vl {
namespace {

// Runs the host's message loop until done is set (GetMessage blocks: nothing
// but messages can make the requests run). Bounded by a generous watchdog.
bool LoopUntil(const std::atomic<bool>& done, DWORD limitMs = 20000) {
    // A thread timer (null window) posts WM_TIMER to this thread with wParam equal to the returned
    // id, which the loop matches to detect the watchdog.
    UINT_PTR watchdog = SetTimer(nullptr, 0, limitMs, nullptr);
    bool ok = true;
    MSG msg;
    while (!done) {
        // GetMessage returns 0 on WM_QUIT and -1 on error; both end the loop.
        if (GetMessageA(&msg, nullptr, 0, 0) <= 0) break;
        if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == watchdog) {
            ok = false;
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    KillTimer(nullptr, watchdog);
    return ok && done;
}

// A Win32 thread, so tests can wait on its handle.
class Worker {
public:
    explicit Worker(std::function<void()> fn) : fn_(std::move(fn)) {
        // The thread reads fn_ through this, so the Worker must outlive it; the destructor joins
        // before closing the handle.
        handle_ = CreateThread(nullptr, 0, &Worker::Main, this, 0, nullptr);
    }
    ~Worker() {
        join();
        CloseHandle(handle_);
    }
    HANDLE handle() const { return handle_; }
    void join() { WaitForSingleObject(handle_, INFINITE); }

private:
    static DWORD WINAPI Main(void* p) {
        static_cast<Worker*>(p)->fn_();
        return 0;
    }
    std::function<void()> fn_;
    HANDLE handle_;
};

class SyncHelperTest : public ::testing::Test {
protected:
    TSyncHelper helper;
    // Initialised on the same thread that constructed helper, so it is the helper's host thread.
    DWORD host = GetCurrentThreadId();
};

TEST_F(SyncHelperTest, IsCurrentAndOwnsAHiddenWindow) {
    EXPECT_EQ(TSyncHelper::Current(), &helper);
    ASSERT_TRUE(IsWindow(helper.Window()));
    EXPECT_FALSE(IsWindowVisible(helper.Window()));
    EXPECT_EQ(GetWindowThreadProcessId(helper.Window(), nullptr), host);
}

TEST_F(SyncHelperTest, WorkerRequestRunsOnHostThreadWhenWoken) {
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Synchronize([&] { ranOn = GetCurrentThreadId(); });
        done = true;
        // GetMessage blocks, so this post wakes the loop after done is set; otherwise it could
        // wait until the watchdog fires.
        PostThreadMessageA(host, WM_NULL, 0, 0);
    });
    EXPECT_TRUE(LoopUntil(done));
    worker.join();
    EXPECT_EQ(ranOn.load(), host);
}

TEST_F(SyncHelperTest, WorkerRequestRunsThroughTheTimerAlone) {
    // With the wake-up off, only the 50 ms timer posts 2980; done is set inside the request, so
    // the loop stops right after dispatching it.
    helper.SetWakeOnRequest(false);
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Synchronize([&] {
            ranOn = GetCurrentThreadId();
            done = true;
        });
    });
    EXPECT_TRUE(LoopUntil(done));
    worker.join();
    EXPECT_EQ(ranOn.load(), host);
}

TEST_F(SyncHelperTest, OnHostThreadRunsAtOnce) {
    int ran = 0;
    Synchronize([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    Queue([&] { ++ran; });
    EXPECT_EQ(ran, 2);
    // Both calls ran inline on the host, so nothing was queued.
    EXPECT_FALSE(CheckSynchronize());
}

TEST_F(SyncHelperTest, ErrorOfARequestIsRaisedInTheWorker) {
    std::atomic<bool> caught{false};
    Worker worker([&] {
        try {
            Synchronize([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
    });
    // While waiting, this thread runs the request; its exception is stored and raised again in the
    // worker's Synchronize.
    EXPECT_TRUE(WaitForThreadPumping(worker.handle(), 20000));
    worker.join();
    EXPECT_TRUE(caught);
}

TEST_F(SyncHelperTest, WaitForThreadPumpingRunsTheRequestsOfTheWorkerItWaitsFor) {
    helper.SetWakeOnRequest(false);  // must also work on the timer alone
    int steps = 0;
    Worker worker([&] {
        // Each Synchronize blocks until the pump runs it, so all three need the waiting thread to
        // keep running requests.
        for (int i = 0; i < 3; ++i) Synchronize([&] { ++steps; });
    });
    EXPECT_TRUE(WaitForThreadPumping(worker.handle(), 20000));
    worker.join();
    EXPECT_EQ(steps, 3);
}

TEST_F(SyncHelperTest, QueueDoesNotWaitAndRunsLater) {
    std::atomic<int> ran{0};
    std::thread worker([&] { Queue([&] { ran = static_cast<int>(GetCurrentThreadId()); }); });
    worker.join();  // no pumping: a queued request must not block its worker
    EXPECT_EQ(ran.load(), 0);
    bool ranByWorker = true;  // only the host thread runs requests
    // On a non-host thread CheckSynchronize returns false and leaves the request pending.
    std::thread([&] { ranByWorker = CheckSynchronize(); }).join();
    EXPECT_FALSE(ranByWorker);
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(CheckSynchronize());
    EXPECT_EQ(ran.load(), static_cast<int>(host));
}

TEST(SyncHelperLifetime, FreeingTheHelperReleasesAWaitingWorker) {
    // Made on the heap so it can be deleted while the worker is blocked.
    auto* helper = new TSyncHelper;
    std::atomic<bool> ran{false};
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        Synchronize([&] { ran = true; });
        returned = true;
    });
    // The request is queued once its wake-up message is in our queue.
    MSG msg;
    // PM_NOREMOVE leaves the message queued; up to 20000 polls of 1 ms.
    for (int i = 0; i < 20000 && !PeekMessageA(&msg, helper->Window(), TSyncHelper::kSyncMessage,
                                               TSyncHelper::kSyncMessage, PM_NOREMOVE);
         ++i) {
        Sleep(1);
    }
    // Deletion marks pending requests done and notifies, so the worker returns with fn never run.
    delete helper;
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ran);
    EXPECT_EQ(TSyncHelper::Current(), nullptr);
}

TEST(SyncHelperLifetime, WithoutAHelperRequestsRunOnTheCallingThread) {
    // Every earlier helper has been destroyed, so Synchronize finds none.
    ASSERT_EQ(TSyncHelper::Current(), nullptr);
    std::atomic<DWORD> ranOn{0};
    DWORD workerId = 0;
    std::thread worker([&] {
        workerId = GetCurrentThreadId();
        Synchronize([&] { ranOn = GetCurrentThreadId(); });
    });
    worker.join();
    EXPECT_EQ(ranOn.load(), workerId);
}

}  // namespace
}  // namespace vl
