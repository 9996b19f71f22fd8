#include "devices/WorkerThread.h"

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

}  // namespace vl::dev
