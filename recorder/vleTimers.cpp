/*
 * Wraps the three main-window timers in objects whose changes reach Win32 only once a window is
 * attached; DispatchTimer routes a WM_TIMER id to its tick.
 */
#include "recorder/vleTimers.h"

#include "recorder/vleTransport.h"

namespace vlpc {

WindowTimer tmrPegel(101, 50);
WindowTimer tmrPosCheck(102, 250);
WindowTimer OneShot(103, 0);

void WindowTimer::Attach(HWND wnd) {
    // Killed on the old window first, so that window keeps no ticking timer.
    if (wnd_ && enabled_) KillTimer(wnd_, id_);
    wnd_ = wnd;
    Apply();
}

void WindowTimer::SetEnabled(bool on) {
    enabled_ = on;
    Apply();
}

void WindowTimer::SetInterval(UINT ms) {
    interval_ = ms;
    Apply();
}

void WindowTimer::Apply() {
    if (!wnd_) return;
    // Interval 0 counts as off, so OneShot stays killed until SetInterval gives it one.
    if (enabled_ && interval_ > 0)
        SetTimer(wnd_, id_, interval_, nullptr);  // replaces a running one with the new interval
    else
        KillTimer(wnd_, id_);
}

void AttachTimers(HWND wnd) {
    tmrPegel.Attach(wnd);
    tmrPosCheck.Attach(wnd);
    OneShot.Attach(wnd);
}

bool DispatchTimer(UINT_PTR id) {
    if (id == tmrPegel.Id()) {
        tmrPegel_Timer();
    } else if (id == tmrPosCheck.Id()) {
        tmrPosCheck_Timer();
    } else if (id == OneShot.Id()) {
        OneShot_Timer();
    } else {
        return false;
    }
    return true;
}

}  // namespace vlpc
