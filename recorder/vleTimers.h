// Window timers of the main window (level meter, position watch, one-shot
// command runner) as small objects: interval, enabled state and a tag.
#pragma once

#include <windows.h>

#include <string>

namespace vlpc {

class WindowTimer {
public:
    WindowTimer(UINT_PTR id, UINT interval) : id_(id), interval_(interval) {}
    // The window that receives WM_TIMER with Id(); without one the timer only
    // keeps its state (tests drive the tick handlers themselves).
    void Attach(HWND wnd);
    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }
    void SetInterval(UINT ms);
    UINT Interval() const { return interval_; }
    UINT_PTR Id() const { return id_; }
    std::string Tag;

private:
    void Apply();
    UINT_PTR id_;
    UINT interval_;
    bool enabled_ = false;
    HWND wnd_ = nullptr;
};

extern WindowTimer tmrPegel;     // 50 ms
extern WindowTimer tmrPosCheck;  // 250 ms
extern WindowTimer OneShot;      // no interval until an event sets one

void AttachTimers(HWND wnd);
// Runs the tick of the timer with that id; false when the id is none of them.
bool DispatchTimer(UINT_PTR id);

}  // namespace vlpc
