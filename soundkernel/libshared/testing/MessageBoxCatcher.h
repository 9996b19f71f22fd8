// Watches for message boxes of this process (or of another one, a program
// the test started), notes the text of each and closes it, as a user would;
// a test that expects none sees what came.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vl::test {

class TMessageBoxCatcher {
public:
    // With a title only boxes of that title are caught, else every box.
    explicit TMessageBoxCatcher(std::string title = {}, DWORD process = GetCurrentProcessId())
        : title_(std::move(title)), process_(process) {
        thread_ = std::thread([this] { Run(); });
    }
    ~TMessageBoxCatcher() {
        stop_ = true;
        thread_.join();
    }
    TMessageBoxCatcher(const TMessageBoxCatcher&) = delete;
    TMessageBoxCatcher& operator=(const TMessageBoxCatcher&) = delete;

    bool Caught() const { return !Texts().empty(); }
    // The text of the first box caught.
    std::string Text() const {
        auto t = Texts();
        return t.empty() ? std::string() : t.front();
    }
    std::vector<std::string> Texts() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return texts_;
    }
    // The title of each box caught, in the order of Texts().
    std::vector<std::string> Titles() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return titles_;
    }

private:
    // A window's text as the window keeps it. GetWindowText of a window of
    // this process would send WM_GETTEXT to the box's thread: the catcher
    // runs no code in the box's loop, only posts its answer there.
    static std::string TextOf(HWND w) {
        WCHAR wide[512] = {};
        InternalGetWindowText(w, wide, 512);
        char buf[1024] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, buf, sizeof buf, nullptr, nullptr);
        return buf;
    }
    static BOOL CALLBACK CollectStatic(HWND w, LPARAM lp) {
        char cls[32] = {};
        GetClassNameA(w, cls, sizeof cls);
        if (lstrcmpiA(cls, "Static") == 0) *reinterpret_cast<std::string*>(lp) += TextOf(w);
        return TRUE;
    }
    void Run() {
        while (!stop_) {
            HWND box = nullptr;
            while ((box = FindWindowExA(nullptr, box, "#32770", title_.empty() ? nullptr : title_.c_str())) != nullptr) {
                DWORD pid = 0;
                GetWindowThreadProcessId(box, &pid);
                if (pid == process_ && IsWindowVisible(box) && box != lastBox_) break;
            }
            if (box) {
                std::string text;
                EnumChildWindows(box, CollectStatic, reinterpret_cast<LPARAM>(&text));
                const std::string title = TextOf(box);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    texts_.push_back(text);
                    titles_.push_back(title);
                }
                lastBox_ = box;
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
            Sleep(50);
        }
    }
    std::string title_;
    DWORD process_;
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
    std::vector<std::string> titles_;
    HWND lastBox_ = nullptr;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace vl::test
