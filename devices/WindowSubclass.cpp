#include "devices/WindowSubclass.h"

namespace vl::dev {

namespace {

struct TLock {
    explicit TLock(CRITICAL_SECTION& cs) : cs_(cs) { EnterCriticalSection(&cs_); }
    ~TLock() { LeaveCriticalSection(&cs_); }
    CRITICAL_SECTION& cs_;
};

bool WindowOfThisProcess(HWND wnd) {
    DWORD pid = 0;
    return wnd && IsWindow(wnd) && GetWindowThreadProcessId(wnd, &pid) && pid == GetCurrentProcessId();
}

}  // namespace

TWindowSubclass::TWindowSubclass(WNDPROC ours) : ours_(ours) { InitializeCriticalSection(&lock_); }

TWindowSubclass::~TWindowSubclass() { DeleteCriticalSection(&lock_); }

TWindowSubclass::TEntry* TWindowSubclass::Find(HWND wnd) {
    for (auto& e : entries_)
        if (e.window == wnd) return &e;
    return nullptr;
}

bool TWindowSubclass::Attach(HWND wnd) {
    // Only a window of this process can take our procedure; another
    // process's window would call into an address that is not there.
    if (!WindowOfThisProcess(wnd)) return false;
    TLock lock(lock_);
    if (TEntry* e = Find(wnd)) {
        // Still in the chain from an earlier attach: take it up again.
        e->active = true;
        return true;
    }
    SetLastError(0);
    const auto previous =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ours_)));
    if (!previous) return false;
    entries_.push_back({wnd, previous, true, nullptr});
    return true;
}

void TWindowSubclass::Detach(HWND wnd) {
    TLock lock(lock_);
    TEntry* e = Find(wnd);
    if (!e) return;
    if (!IsWindow(wnd) || GetWindowLongPtrA(wnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(ours_)) {
        if (IsWindow(wnd)) SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(e->previous));
        const HMODULE kept = e->kept;
        entries_.erase(entries_.begin() + (e - entries_.data()));
        // The caller runs in this library and holds it: never the last reference.
        if (kept) FreeLibrary(kept);
        return;
    }
    // Someone came after us and calls ours as its previous procedure: ours
    // stays and passes on, and the library stays loaded while it does, or
    // the chain would call into code that is gone.
    e->active = false;
    if (!e->kept)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(ours_), &e->kept);
}

bool TWindowSubclass::Active(HWND wnd) const {
    TLock lock(lock_);
    for (const auto& e : entries_)
        if (e.window == wnd) return e.active;
    return false;
}

LRESULT TWindowSubclass::CallPrevious(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    WNDPROC previous = nullptr;
    {
        TLock lock(lock_);
        if (TEntry* e = Find(wnd)) previous = e->previous;
    }
    if (!previous) return DefWindowProcA(wnd, msg, wp, lp);
    const LRESULT r = CallWindowProcA(previous, wnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        // The window is gone: what we kept of it goes too. A reference kept
        // for it stays: it may be the last, and this code runs in the library.
        TLock lock(lock_);
        if (TEntry* e = Find(wnd)) entries_.erase(entries_.begin() + (e - entries_.data()));
    }
    return r;
}

}  // namespace vl::dev
