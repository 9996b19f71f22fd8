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
    TStart start = *static_cast<TStart*>(p);
    delete static_cast<TStart*>(p);
    DWORD rc = start.proc(start.arg);
    if (start.module) FreeLibraryAndExitThread(start.module, rc);
    return rc;
}

}  // namespace

HANDLE StartWorkerThread(LPTHREAD_START_ROUTINE proc, void* arg, bool suspended, DWORD* threadId) {
    auto* start = new TStart{proc, arg, nullptr};
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&Trampoline),
                       &start->module);
    HANDLE h = CreateThread(nullptr, 0, Trampoline, start, suspended ? CREATE_SUSPENDED : 0, threadId);
    if (!h) {
        if (start->module) FreeLibrary(start->module);
        delete start;
    }
    return h;
}

TStoppableWorker::TStoppableWorker() : stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

TStoppableWorker::~TStoppableWorker() {
    // A thread that did not end in time may still wait on the event.
    if (!thread_ && stop_) CloseHandle(stop_);
}

void TStoppableWorker::StartWorker() { thread_ = StartWorkerThread(ThreadProc, this, false, &threadId_); }

bool TStoppableWorker::Stop(DWORD timeoutMs) {
    if (!thread_) return true;
    terminated_ = true;
    SetEvent(stop_);
    if (!vl::WaitForThreadPumping(thread_, timeoutMs)) return false;
    CloseHandle(thread_);
    thread_ = nullptr;
    return true;
}

DWORD WINAPI TStoppableWorker::ThreadProc(void* self) {
    static_cast<TStoppableWorker*>(self)->Execute();
    return 0;
}

}  // namespace vl::dev
