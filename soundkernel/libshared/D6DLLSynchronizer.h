// The synchronize helper of a library: worker threads of the library hand work
// to the host program's user-interface thread although the code lives in a DLL
// that owns no message loop.
//
// One helper exists per loaded library (every library links this unit
// statically and so carries its own). A DLL creates it in DllMain
// (DLL_PROCESS_ATTACH) on the loading thread, which is the host's
// user-interface thread, and frees it at DLL_PROCESS_DETACH; tests create it
// directly. The helper owns a hidden window that runs all pending requests when
// it receives the private message 2980, which is posted as soon as a worker
// queues a request and, in case that post is lost, every 50 ms by a TTimer.
// Requests therefore run whenever the host pumps messages.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

namespace vl {

class TTimer;

class TSyncHelper {
public:
    static constexpr UINT kSyncMessage = 2980;
    static constexpr UINT kTimerInterval = 50;

    // Binds the helper to the calling thread and makes it Current().
    TSyncHelper();
    // Stops the timer and frees the window. Requests still pending are dropped
    // and their waiting workers released (they return without the work done).
    ~TSyncHelper();
    TSyncHelper(const TSyncHelper&) = delete;
    TSyncHelper& operator=(const TSyncHelper&) = delete;

    // The helper of this library, or null.
    static TSyncHelper* Current();

    HWND Window() const { return wnd_; }
    DWORD ThreadId() const { return threadId_; }

    // Posting 2980 at once when a request is queued (the wake-up) is on by
    // default; with it off only the 50 ms timer carries requests.
    void SetWakeOnRequest(bool on);

private:
    static LRESULT WndProc(void* data, HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

    HWND wnd_ = nullptr;
    DWORD threadId_ = 0;
    std::unique_ptr<TTimer> timer_;
};

// Runs fn on the helper's thread and waits until it has run; an exception it
// raises is raised again here. On the helper's thread itself, or when the
// library has no helper, fn runs at once on the calling thread.
void Synchronize(std::function<void()> fn);

// As Synchronize without waiting; an exception raised by fn is swallowed.
void Queue(std::function<void()> fn);

// True while a request waits for the helper's thread (a worker waiting in
// Synchronize among them).
bool SynchronizePending();

// Runs every pending request; true if any ran. Only the helper's thread runs
// requests: on any other thread this does nothing and returns false.
bool CheckSynchronize();

// Waits for handle (a worker thread, or an event it sets as its last act) to
// become signalled while running synchronize requests and the calling thread's
// messages, so a worker blocked in Synchronize cannot deadlock its owner.
// True when the handle was signalled, false on timeout or failure.
bool WaitForThreadPumping(HANDLE thread, DWORD timeoutMs = INFINITE);

// The same for the first of count handles (at most 63) to become signalled.
// A worker's owner waits for an event the worker sets as its last act and for
// the thread handle together: inside DllMain the thread handle cannot become
// signalled (ending a thread needs the loader lock), while at process exit the
// event never will (the thread was killed).
bool WaitForAnyPumping(const HANDLE* handles, DWORD count, DWORD timeoutMs = INFINITE);

}  // namespace vl
