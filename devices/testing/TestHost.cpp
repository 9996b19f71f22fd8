#include "devices/testing/TestHost.h"

#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <tlhelp32.h>

#include <cstdio>

namespace vl::dev::testing {

THostWindow::THostWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VLDeviceTestHost";
    RegisterClassA(&wc);  // a second registration fails harmlessly
    wnd_ = CreateWindowA("VLDeviceTestHost", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

THostWindow::~THostWindow() { DestroyWindow(wnd_); }

void THostWindow::Clear() {
    texts_.clear();
    threads_.clear();
}

LRESULT CALLBACK THostWindow::Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETTEXT) {
        auto* self = reinterpret_cast<THostWindow*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
        if (self) {
            self->texts_.emplace_back(reinterpret_cast<const char*>(lp));
            self->threads_.push_back(GetCurrentThreadId());
            if (self->onText) self->onText(self->texts_.back());
        }
        return TRUE;
    }
    return DefWindowProcA(wnd, msg, wp, lp);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs) return done();
        vl::CheckSynchronize();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

void PumpFor(DWORD ms) {
    const DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
}

std::set<DWORD> ThreadsOfProcess() {
    std::set<DWORD> ids;
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return ids;
    THREADENTRY32 te{};
    te.dwSize = sizeof te;
    const DWORD self = GetCurrentProcessId();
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

TTestSyncHelper::TTestSyncHelper() : helper_(std::make_unique<vl::TSyncHelper>()) {}
TTestSyncHelper::~TTestSyncHelper() = default;

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%s%02X", s.empty() ? "" : " ", v);
        s += b;
    }
    return s;
}

}  // namespace vl::dev::testing
