// The text of a window, of this process or another (a hung window gives "").
#pragma once

#include <windows.h>

#include <string>

namespace vltest {

inline std::string Text(HWND w) {
    char buf[512] = {};
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof buf, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG, 5000, nullptr);
    return buf;
}

}  // namespace vltest
