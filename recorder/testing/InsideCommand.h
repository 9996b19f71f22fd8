// A step run while a kernel command of the fake kernel waits: its message is
// posted behind the input it follows and runs in the same wait.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

namespace vltest {

class InsideCommand {
public:
    InsideCommand() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TestInsideCommand";
        RegisterClassA(&wc);
        wnd_ = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~InsideCommand() { DestroyWindow(wnd_); }
    void Post(std::function<void()> step) {
        steps_.push_back(std::move(step));
        PostMessageA(wnd_, WM_APP, static_cast<WPARAM>(steps_.size() - 1), 0);
    }

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<InsideCommand*>(GetWindowLongPtrA(w, GWLP_USERDATA));
        if (msg == WM_APP && self && wp < self->steps_.size()) {
            self->steps_[wp]();
            return 0;
        }
        return DefWindowProcA(w, msg, wp, lp);
    }
    HWND wnd_ = nullptr;
    std::vector<std::function<void()>> steps_;
};

inline BOOL CALLBACK FindThreadBox(HWND w, LPARAM lp) {
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpA(cls, "#32770") != 0) return TRUE;
    *reinterpret_cast<HWND*>(lp) = w;
    return FALSE;
}

// The message box this thread shows (a step run in its loop answers it), or null.
inline HWND ThreadBox() {
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindThreadBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace vltest
