#include "recorder/vleKeyHold.h"

#include "recorder/modKernel.h"

namespace vlpc {

namespace {
vleKeyHold* g_hold = nullptr;  // the hook has no context of its own

// The messages held while a kernel command runs: the keyboard's.
bool HeldWhileKernelRuns(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }
}  // namespace

void vleKeyHold::Start(HWND window) {
    Stop();
    if (g_hold) return;
    hook_ = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
    if (!hook_) return;
    window_ = window;
    g_hold = this;
    SetKernelCommandEndHandler([this] { Release(); });
}

void vleKeyHold::Stop() {
    if (g_hold != this) return;
    UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    SetKernelCommandEndHandler(nullptr);
    g_hold = nullptr;
    window_ = nullptr;
    held_.clear();
}

bool vleKeyHold::Takes(const MSG& m) const {
    return HeldWhileKernelRuns(m.message) && m.hwnd && (m.hwnd == window_ || IsChild(window_, m.hwnd));
}

LRESULT CALLBACK vleKeyHold::GetMessageHook(int code, WPARAM wp, LPARAM lp) {
    // Every message this thread removes from its queue passes here, the ones
    // a kernel command takes while it waits as well as the window's loop's.
    if (code == HC_ACTION && wp == PM_REMOVE && g_hold && KernelCommandRunning()) {
        MSG* m = reinterpret_cast<MSG*>(lp);
        if (g_hold->Takes(*m)) {
            g_hold->held_.push_back(*m);
            m->message = WM_NULL;  // dispatched as nothing
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

void vleKeyHold::Release() {
    std::vector<MSG> keys;
    keys.swap(held_);
    for (const MSG& m : keys) PostMessageA(m.hwnd, m.message, m.wParam, m.lParam);
}

}  // namespace vlpc
