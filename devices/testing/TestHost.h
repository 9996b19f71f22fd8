// The host side of the device tests: a real window that receives the texts
// of the device library, message pumping with a generous bound, and a census
// of the process's threads.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vl {
class TSyncHelper;
}

namespace vl::dev::testing {

class THostWindow {
public:
    THostWindow();
    ~THostWindow();
    THostWindow(const THostWindow&) = delete;
    THostWindow& operator=(const THostWindow&) = delete;

    HWND Handle() const { return wnd_; }
    // Texts received with WM_SETTEXT, in order.
    const std::vector<std::string>& Texts() const { return texts_; }
    // The thread each text arrived on.
    const std::vector<DWORD>& Threads() const { return threads_; }
    void Clear();
    // Called on each text after it was recorded (the host reacting to it).
    std::function<void(const std::string&)> onText;

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND wnd_ = nullptr;
    std::vector<std::string> texts_;
    std::vector<DWORD> threads_;
};

// Pumps the calling thread's messages and synchronize requests until done()
// is true or timeoutMs passed; the value of done() at the end.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000);
// Pumps for a while (lets things that should not happen show up).
void PumpFor(DWORD ms);

// Identifiers of the threads of this process.
std::set<DWORD> ThreadsOfProcess();
// Threads of this process that are not in before.
std::set<DWORD> NewThreads(const std::set<DWORD>& before);

// A synchronize helper bound to the test's thread, as the library's DllMain
// makes one on the host's thread.
class TTestSyncHelper {
public:
    TTestSyncHelper();
    ~TTestSyncHelper();

private:
    std::unique_ptr<vl::TSyncHelper> helper_;
};

// Bytes as they are written in the tests' tables.
std::string Hex(const std::vector<uint8_t>& bytes);

}  // namespace vl::dev::testing
