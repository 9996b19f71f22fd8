// Worker threads of the library keep the library loaded while they run: a
// host that unloads it with a device still open then leaves it loaded instead
// of pulling the code from under a running thread. Workers end only when the
// host closes the device (a worker that gives up waits for that), so the
// host's own reference is never the one a worker drops last, and the
// library's unload runs on the host's thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>

namespace vl::dev {

// Starts proc(arg) on a new thread (suspended when asked) holding a reference
// on the module this code lives in; the thread drops it as it exits.
HANDLE StartWorkerThread(LPTHREAD_START_ROUTINE proc, void* arg, bool suspended, DWORD* threadId);

// The handlers a worker hands to the host thread with Synchronize, marked
// while they run there. A host that closes the device in answer to a text of
// such a handler calls the worker's stop from inside it, while the worker
// waits for that very handler: the stop must then not wait for the worker.
class THandlerMark {
public:
    // Runs fn on the host thread (vl::Synchronize) and waits for it.
    void Synchronize(const std::function<void()>& fn);
    // A handler of this worker runs on the calling thread now.
    bool RunningHere() const { return thread_.load() == GetCurrentThreadId(); }

    // The part of a worker's stop that must not wait for the worker (thread,
    // threadId: the worker's; it has been told to end). On the worker's own
    // thread (the worker freeing itself as it ends) the thread handle is
    // closed and stopped is true; from inside one of its handlers the worker
    // is told to free itself as it ends and stopped is false. False when the
    // stop may wait for the worker.
    bool StopWithoutWaiting(HANDLE& thread, DWORD threadId, bool& stopped);
    // The worker frees itself as it ends (it was stopped from a handler).
    bool FreeOnEnd() const { return freeOnEnd_.load(); }

private:
    std::atomic<DWORD> thread_{0};
    std::atomic<bool> freeOnEnd_{false};
};

// A worker that runs Execute() until Stop(): the body waits on stop_ and
// tests terminated_. Stop joins it while the host's synchronize requests and
// messages run, so a body waiting in Synchronize cannot deadlock the join.
// A derived class starts it at the end of its constructor and stops it first
// thing in its destructor, while its own members still live.
class TStoppableWorker {
public:
    TStoppableWorker(const TStoppableWorker&) = delete;
    TStoppableWorker& operator=(const TStoppableWorker&) = delete;

    // Ends the thread and waits for it; false when it did not end in time
    // (it is then left running with what it uses). Called from inside one of
    // its handlers it does not wait: the worker ends as soon as the handler
    // returns and frees itself; the answer is false then too, and the caller
    // lets go of the object without freeing it.
    bool Stop(DWORD timeoutMs = 10000);

    // Workers alive (constructed and not yet freed) in this library.
    static int Alive();

    DWORD ThreadId() const { return threadId_; }
    HANDLE ThreadHandle() const { return thread_; }

protected:
    TStoppableWorker();
    virtual ~TStoppableWorker();
    void StartWorker();
    virtual void Execute() = 0;
    // Hands fn to the host thread and waits for it (see THandlerMark).
    void SynchronizeHandler(const std::function<void()>& fn) { handlers_.Synchronize(fn); }

    HANDLE stop_ = nullptr;
    std::atomic<bool> terminated_{false};

private:
    static DWORD WINAPI ThreadProc(void* self);

    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    THandlerMark handlers_;
};

}  // namespace vl::dev
