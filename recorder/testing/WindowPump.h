// Runs the main window's messages, with its key filter, for a while.
#pragma once

#include "recorder/vleWindow.h"

#include <windows.h>

namespace vlpc::test {

inline void PumpWindow(vleWindow* window, DWORD ms) {
    DWORD start = GetTickCount();
    do {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) continue;
            if (window && window->PreTranslate(m)) continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount() - start < ms);
}

}  // namespace vlpc::test
