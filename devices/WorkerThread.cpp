/*
 * Starts threads that pin this module, and carries the stop logic of TStoppableWorker.
 * StartWorkerThread hands Trampoline a heap TStart with the procedure, its argument and a module
 * reference. The new thread frees that block, runs the procedure, and drops the reference as it
 * exits. THandlerMark records which thread is running a handler, so Stop can tell when it is
 * called from inside one. In that case Stop sets freeOnEnd_, and ThreadProc deletes the worker
 * once Execute returns.
 */
#include "devices/WorkerThread.h"

#include "soundkernel/libshared/D6DLLSynchronizer.h"

namespace vl::dev {

namespace {

struct TStart {
    LPTHREAD_START_ROUTINE proc;
    void* arg;
    HMODULE module;
};

DWORD WINAPI Trampoline(void* p) {
    // The start block is copied out, so it is freed before the long-running procedure starts.
    TStart start = *static_cast<TStart*>(p);
    delete static_cast<TStart*>(p);
    DWORD rc = start.proc(start.arg);
    // Drops the reference and ends the thread in one call, so the thread never returns into code
    // that may be unloaded.
    if (start.module) FreeLibraryAndExitThread(start.module, rc);
    return rc;
}

}  // namespace

HANDLE StartWorkerThread(LPTHREAD_START_ROUTINE proc, void* arg, bool suspended, DWORD* threadId) {
    auto* start = new TStart{proc, arg, nullptr};
    // A lookup by this function's address adds a reference to the module that holds it. If the
    // lookup fails, module stays null and the thread holds no reference.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&Trampoline),
                       &start->module);
    HANDLE h = CreateThread(nullptr, 0, Trampoline, start, suspended ? CREATE_SUSPENDED : 0, threadId);
    // The thread never started, so nothing else would drop the reference or free start.
    if (!h) {
        if (start->module) FreeLibrary(start->module);
        delete start;
    }
    return h;
}

void THandlerMark::Synchronize(const std::function<void()>& fn) {
    vl::Synchronize([this, &fn] {
        // exchange keeps any outer mark, so nested calls restore it on the way out, also when fn
        // throws.
        const DWORD outer = thread_.exchange(GetCurrentThreadId());
        try {
            fn();
        } catch (...) {
            thread_ = outer;
            throw;
        }
        thread_ = outer;
    });
}

bool THandlerMark::StopWithoutWaiting(HANDLE& thread, DWORD threadId, bool& stopped) {
    // On the worker's own thread, waiting for itself would deadlock.
    if (GetCurrentThreadId() == threadId) {
        CloseHandle(thread);
        thread = nullptr;
        stopped = true;
        return true;
    }
    if (RunningHere()) {
        // The worker waits for the handler this stop was called from.
        freeOnEnd_ = true;
        stopped = false;
        return true;
    }
    return false;
}

namespace {
std::atomic<int> gAliveWorkers{0};
}

TStoppableWorker::TStoppableWorker() : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) { ++gAliveWorkers; }

TStoppableWorker::~TStoppableWorker() {
    // A thread that did not end in time may still wait on the event.
    if (!thread_ && stop_) CloseHandle(stop_);
    --gAliveWorkers;
}

int TStoppableWorker::Alive() { return gAliveWorkers.load(); }

void TStoppableWorker::StartWorker() { thread_ = StartWorkerThread(ThreadProc, this, false, &threadId_); }

bool TStoppableWorker::Stop(DWORD timeoutMs) {
    if (!thread_) return true;
    // Set before the event, so a body woken by stop_ already sees it.
    terminated_ = true;
    SetEvent(stop_);
    bool stopped = false;
    if (handlers_.StopWithoutWaiting(thread_, threadId_, stopped)) return stopped;
    // On a timeout thread_ stays set, so the destructor leaves stop_ open for the running thread.
    if (!vl::WaitForThreadPumping(thread_, timeoutMs)) return false;
    CloseHandle(thread_);
    thread_ = nullptr;
    return true;
}

DWORD WINAPI TStoppableWorker::ThreadProc(void* self) {
    auto* worker = static_cast<TStoppableWorker*>(self);
    worker->Execute();
    // The stop from a handler did not wait and will not free the worker, so the thread frees it
    // here.
    if (worker->handlers_.FreeOnEnd()) delete worker;
    return 0;
}

}  // namespace vl::dev
