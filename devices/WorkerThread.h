// Worker threads of the library keep the library loaded while they run: a
// host that unloads it with a device still open then leaves it loaded instead
// of pulling the code from under a running thread. Workers end only when the
// host closes the device (a worker that gives up waits for that), so the
// host's own reference is never the one a worker drops last, and the
// library's unload runs on the host's thread.
#pragma once

#include <windows.h>

namespace vl::dev {

// Starts proc(arg) on a new thread (suspended when asked) holding a reference
// on the module this code lives in; the thread drops it as it exits.
HANDLE StartWorkerThread(LPTHREAD_START_ROUTINE proc, void* arg, bool suspended, DWORD* threadId);

}  // namespace vl::dev
