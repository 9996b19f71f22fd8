// A window procedure of ours put in front of a host window's own (the hand
// microphone's notifications, the pocket recorder's keys, device changes).
// The window's chain stays whole: ours is taken out again only while it is
// the window's current procedure; when someone subclassed the window after
// us, ours stays in the chain and passes every message on to the procedure
// it replaced (never to DefWindowProc), and a later attach to that window
// takes it up again instead of entering the chain twice.
#pragma once

#include <windows.h>

#include <vector>

namespace vl::dev {

class TWindowSubclass {
public:
    explicit TWindowSubclass(WNDPROC ours);
    ~TWindowSubclass();
    TWindowSubclass(const TWindowSubclass&) = delete;
    TWindowSubclass& operator=(const TWindowSubclass&) = delete;

    // Puts ours in front of wnd (a window of this process); true when ours
    // handles wnd's messages now.
    bool Attach(HWND wnd);
    // Takes ours out of wnd's chain, or leaves it there passing messages on.
    void Detach(HWND wnd);
    // Ours handles wnd's messages (attached and not detached since).
    bool Active(HWND wnd) const;
    // Passes a message of wnd on to the procedure ours replaced there.
    LRESULT CallPrevious(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

private:
    struct TEntry {
        HWND window;
        WNDPROC previous;
        bool active;
        // Left in a chain: a reference that keeps our code loaded for it.
        HMODULE kept;
    };
    TEntry* Find(HWND wnd);

    WNDPROC ours_;
    std::vector<TEntry> entries_;
    // The procedure may run on any thread of the process that owns a window.
    mutable CRITICAL_SECTION lock_;
};

}  // namespace vl::dev
