// The arrival listener's thread for one USB host controller: after every
// wake-up it walks the controller's hub tree on the host thread (arrival
// texts go out there) and then sends the removal texts of the recorders of
// its controller that the walk no longer found.
#pragma once

#include "devices/RecorderModels.h"
#include "devices/TUsbHubApi.h"
#include "devices/WorkerThread.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace vl::dev {

class TListenDeviceThread {
public:
    // Hubs nest at most this deep below the root hub.
    static constexpr int kMaxWalkLevel = 7;
    // Bound on a removal text that waits for the host window.
    static constexpr UINT kSendTimeoutMs = 5000;

    // Takes the controller and root-hub handles and closes them when freed.
    TListenDeviceThread(TUsbHubApi& api, TRecorderPresence& presence, int controller, HANDLE hostController,
                        HANDLE rootHub, int ports);
    ~TListenDeviceThread();
    TListenDeviceThread(const TListenDeviceThread&) = delete;
    TListenDeviceThread& operator=(const TListenDeviceThread&) = delete;

    bool Start();
    // Walks again (a device change).
    void Wake();
    // Ends the thread and joins it while the host's synchronize requests and
    // messages run. False when it did not end in time; the object must then
    // not be freed. Called from inside its walk (the host answering an
    // arrival text) it does not wait: the thread ends when the walk returns
    // and frees the object itself; the answer is false then too.
    bool Stop(DWORD timeoutMs = 10000);

    DWORD ThreadId() const { return threadId_; }
    // Passes done: a walk and the removal texts after it. The thread then
    // waits for the next wake-up.
    int Passes() const { return passes_.load(); }

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Execute();
    void Walk(HANDLE hub, int ports, int level);

    TUsbHubApi& api_;
    TRecorderPresence& presence_;
    int controller_;
    HANDLE hostController_;
    HANDLE rootHub_;
    int ports_;
    // The host window when the last walk ran: removal texts go there.
    HWND host_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE wake_ = nullptr;
    HANDLE ended_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    std::atomic<bool> terminated_{false};
    std::atomic<int> passes_{0};
    THandlerMark walk_;
};

}  // namespace vl::dev
