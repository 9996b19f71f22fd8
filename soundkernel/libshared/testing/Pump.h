// Message pumping for tests on the thread that owns the synchronize helper:
// device buffers, timers and the requests of worker threads run only while
// this thread runs its messages.
#pragma once

#include <windows.h>

#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/uVar.h"

namespace vl::test {

// Runs the calling thread's messages and synchronize requests until done()
// holds or limitMs passed (a generous bound, never a timing); the value of
// done() at the end.
template <class Pred>
bool PumpUntil(Pred done, DWORD limitMs = 30000) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > limitMs) return done();
        CheckSynchronize();
        PumpMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

// Pumps for about ms (lets what must not happen show up).
inline void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

}  // namespace vl::test
