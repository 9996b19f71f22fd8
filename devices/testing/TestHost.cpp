/*
 * Gives tests a census of the process's threads from a toolhelp snapshot, so a test can record the
 * set before an action, take the new ones after it and watch them end. TOtherSubclass plays a
 * foreign subclass: it finds itself from the window through a named property and forwards every
 * message to the procedure it replaced, counting them. Hex renders bytes as the tests' tables
 * write them.
 */
#include "devices/testing/TestHost.h"

#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <tlhelp32.h>

#include <cstdio>

namespace vl::dev::testing {

std::set<DWORD> ThreadsOfProcess() {
    std::set<DWORD> ids;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    // If no snapshot can be taken, the set comes back empty.
    if (snap == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 te{};
    te.dwSize = sizeof te;
    const DWORD self = GetCurrentProcessId();
    // The snapshot lists the threads of every process, so only those owned by this one are kept.
    for (BOOL ok = Thread32First(snap, &te); ok; ok = Thread32Next(snap, &te))
        if (te.th32OwnerProcessID == self) ids.insert(te.th32ThreadID);
    CloseHandle(snap);
    return ids;
}

std::set<DWORD> NewThreads(const std::set<DWORD>& before) {
    std::set<DWORD> now = ThreadsOfProcess(), fresh;
    for (DWORD id : now)
        if (!before.count(id)) fresh.insert(id);
    return fresh;
}

bool ThreadGone(DWORD id) {
    HANDLE h = OpenThread(SYNCHRONIZE, FALSE, id);
    // A thread that can't be opened counts as gone.
    if (!h) return true;
    const bool gone = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return gone;
}

TTestSyncHelper::TTestSyncHelper() : helper_(std::make_unique<vl::TSyncHelper>()) {}
TTestSyncHelper::~TTestSyncHelper() = default;

namespace {
constexpr const char* kSubclassProp = "VLTestOtherSubclass";
}

TOtherSubclass::TOtherSubclass(HWND wnd) : wnd_(wnd) {
    // The property is set before the procedure is swapped, so Proc can find this object from the
    // first message on.
    SetPropA(wnd_, kSubclassProp, this);
    previous_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd_, GWLP_WNDPROC, Procedure()));
}

void TOtherSubclass::Remove() {
    if (!previous_) return;
    // Restored only while this procedure is still on top; if a later subclass sits above it, the
    // chain is left as it is, and Proc, finding no property, answers with DefWindowProcA.
    if (GetWindowLongPtrA(wnd_, GWLP_WNDPROC) == Procedure())
        SetWindowLongPtrA(wnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    RemovePropA(wnd_, kSubclassProp);
    previous_ = nullptr;
}

LONG_PTR TOtherSubclass::Procedure() { return reinterpret_cast<LONG_PTR>(&Proc); }

LRESULT CALLBACK TOtherSubclass::Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<TOtherSubclass*>(GetPropA(wnd, kSubclassProp));
    if (!self || !self->previous_) return DefWindowProcA(wnd, msg, wp, lp);
    ++self->messages_;
    return CallWindowProcA(self->previous_, wnd, msg, wp, lp);
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        // b holds a space, two digits and the terminator; the space goes before every byte but the
        // first, so {0x01, 0xAB} gives "01 AB".
        std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", v);
        s += b;
    }
    return s;
}

}  // namespace vl::dev::testing
