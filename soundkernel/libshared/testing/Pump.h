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
// done() at the end. It always runs them at least once, and once more after
// the bound ran out: a thread held for the whole time (a loaded machine)
// still looks before it answers.
template <class Pred>
bool PumpUntil(Pred done, DWORD limitMs = 30000) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (done()) return true;
        const bool last = GetTickCount() - start >= limitMs;
        CheckSynchronize();
        PumpMessages();
        if (last) return done();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

// Pumps for about ms, at least once and once more at the end (lets what must
// not happen show up). It proves nothing by itself: a check that nothing
// arrived first waits for what could have sent it to have run.
inline void PumpFor(DWORD ms) {
    PumpUntil([] { return false; }, ms);
}

// Pumps until no message msg waits for wnd (for any window of this thread
// when wnd is null): the message posted before has been handled, with all
// that its handling did on this thread. False when it still waits at the
// bound.
inline bool PumpUntilHandled(UINT msg, HWND wnd = nullptr, DWORD limitMs = 30000) {
    return PumpUntil(
        [&] {
            MSG m;
            return !PeekMessageA(&m, wnd, msg, msg, PM_NOREMOVE);
        },
        limitMs);
}

}  // namespace vl::test
