// The host side of the device tests: a real window that receives the texts
// of the device library, message pumping with a generous bound, and a census
// of the process's threads.
#pragma once

#include <windows.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "soundkernel/libshared/testing/Pump.h"
#include "soundkernel/libshared/testing/TextCatcher.h"

namespace vl {
class TSyncHelper;
}

namespace vl::dev::testing {

// The host window: a real window that records the library's texts and the
// thread each arrived on.
using THostWindow = vl::test::TTextCatcher;

// Message pumping with a generous bound, synchronize requests included.
using vl::test::PumpFor;
using vl::test::PumpUntil;
using vl::test::PumpUntilHandled;

// Identifiers of the threads of this process.
std::set<DWORD> ThreadsOfProcess();
// Threads of this process that are not in before.
std::set<DWORD> NewThreads(const std::set<DWORD>& before);
// True once the thread has ended (or no longer exists).
bool ThreadGone(DWORD id);

// A synchronize helper bound to the test's thread, as the library's DllMain
// makes one on the host's thread.
class TTestSyncHelper {
public:
    TTestSyncHelper();
    ~TTestSyncHelper();

private:
    std::unique_ptr<vl::TSyncHelper> helper_;
};

// Another program's subclass on top of whatever procedure a window has now:
// it passes every message on to the procedure it replaced and counts them.
// Remove() (or the destructor) takes it out again while it is on top.
class TOtherSubclass {
public:
    explicit TOtherSubclass(HWND wnd);
    ~TOtherSubclass() { Remove(); }
    TOtherSubclass(const TOtherSubclass&) = delete;
    TOtherSubclass& operator=(const TOtherSubclass&) = delete;

    void Remove();
    // The procedure it put in place (what GWLP_WNDPROC answers while on top).
    static LONG_PTR Procedure();
    int Messages() const { return messages_; }

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND wnd_;
    WNDPROC previous_ = nullptr;
    int messages_ = 0;
};

// Bytes as they are written in the tests' tables.
std::string Hex(const std::vector<uint8_t>& bytes);

}  // namespace vl::dev::testing
