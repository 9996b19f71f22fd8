// Worker threads of the library keep the library loaded while they run: a
// host that unloads it with a device still open then leaves it loaded instead
// of pulling the code from under a running thread. Workers end only when the
// host closes the device (a worker that gives up waits for that), so the
// host's own reference is never the one a worker drops last, and the
// library's unload runs on the host's thread.
#pragma once

#include <windows.h>

#include <atomic>

namespace vl::dev {

// Starts proc(arg) on a new thread (suspended when asked) holding a reference
// on the module this code lives in; the thread drops it as it exits.
HANDLE StartWorkerThread(LPTHREAD_START_ROUTINE proc, void* arg, bool suspended, DWORD* threadId);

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
    // (it is then left running with what it uses).
    bool Stop(DWORD timeoutMs = 10000);

    DWORD ThreadId() const { return threadId_; }
    HANDLE ThreadHandle() const { return thread_; }

protected:
    TStoppableWorker();
    virtual ~TStoppableWorker();
    void StartWorker();
    virtual void Execute() = 0;

    HANDLE stop_ = nullptr;
    std::atomic<bool> terminated_{false};

private:
    static DWORD WINAPI ThreadProc(void* self);

    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
};

}  // namespace vl::dev
