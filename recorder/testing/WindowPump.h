// Runs the main window's messages, with its key filter, for a while or
// until something has happened.
#pragma once

#include "recorder/vleWindow.h"

#include <windows.h>

#include <functional>

namespace vlpc::test {

// Runs the messages until done() holds (checked after each batch of them);
// false when it did not within ms.
inline bool PumpWindowUntil(vleWindow* window, const std::function<bool()>& done, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) continue;
            if (window && window->PreTranslate(m)) continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        if (done && done()) return true;
        if (GetTickCount() - start >= ms) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

inline void PumpWindow(vleWindow* window, DWORD ms) { PumpWindowUntil(window, nullptr, ms); }

}  // namespace vlpc::test
