// A real window that records every text sent to it with WM_SETTEXT, as the
// libraries' host windows receive their progress and event texts.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vl::test {

class TTextCatcher {
public:
    // Without a title a message-only window; with one a hidden top-level
    // window, which FindWindowA finds by that title.
    explicit TTextCatcher(const char* title = nullptr) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);  // a second registration fails harmlessly
        wnd_ = title ? CreateWindowA(kClass, title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr)
                     : CreateWindowA(kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TTextCatcher() { DestroyWindow(wnd_); }
    TTextCatcher(const TTextCatcher&) = delete;
    TTextCatcher& operator=(const TTextCatcher&) = delete;

    HWND Handle() const { return wnd_; }
    // Texts received, in order.
    const std::vector<std::string>& Texts() const { return texts_; }
    // The thread each text arrived on.
    const std::vector<DWORD>& Threads() const { return threads_; }
    void Clear() {
        texts_.clear();
        threads_.clear();
    }
    // Called on each text after it was recorded (the host reacting to it).
    std::function<void(const std::string&)> onText;

private:
    static constexpr const char* kClass = "VLTestTextCatcher";

    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg != WM_SETTEXT) return DefWindowProcA(wnd, msg, wp, lp);
        if (auto* self = reinterpret_cast<TTextCatcher*>(GetWindowLongPtrA(wnd, GWLP_USERDATA))) {
            self->texts_.emplace_back(reinterpret_cast<const char*>(lp));
            self->threads_.push_back(GetCurrentThreadId());
            if (self->onText) self->onText(self->texts_.back());
        }
        return TRUE;
    }

    HWND wnd_ = nullptr;
    std::vector<std::string> texts_;
    std::vector<DWORD> threads_;
};

}  // namespace vl::test
