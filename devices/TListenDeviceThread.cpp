#include "devices/TListenDeviceThread.h"

#include "devices/WorkerThread.h"
#include "devices/uVAR.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <vector>

namespace vl::dev {

TListenDeviceThread::TListenDeviceThread(TUsbHubApi& api, TRecorderPresence& presence, int controller,
                                         HANDLE hostController, HANDLE rootHub, int ports)
    : api_(api),
      presence_(presence),
      controller_(controller),
      hostController_(hostController),
      rootHub_(rootHub),
      ports_(ports),
      stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      wake_(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      ended_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

TListenDeviceThread::~TListenDeviceThread() {
    Stop();
    api_.Close(rootHub_);
    api_.Close(hostController_);
    for (HANDLE h : {stop_, wake_, ended_})
        if (h) CloseHandle(h);
}

bool TListenDeviceThread::Start() {
    if (thread_ || !stop_ || !wake_ || !ended_) return false;
    thread_ = StartWorkerThread(ThreadProc, this, false, &threadId_);
    return thread_ != nullptr;
}

void TListenDeviceThread::Wake() {
    if (wake_) SetEvent(wake_);
}

bool TListenDeviceThread::Stop(DWORD timeoutMs) {
    if (!thread_) return true;
    terminated_ = true;
    SetEvent(stop_);
    bool stopped = false;
    if (walk_.StopWithoutWaiting(thread_, threadId_, stopped)) return stopped;
    // The ended event for a join inside the loader lock, the thread handle
    // for a thread that was killed at process exit.
    const HANDLE waits[2] = {ended_, thread_};
    // A message wait does not wake for messages that were already queued when
    // it began (a host that did not pump before stopping), so the join looks
    // at the synchronize requests again in short steps.
    const DWORD start = GetTickCount();
    for (;;) {
        vl::CheckSynchronize();
        if (vl::WaitForAnyPumping(waits, 2, 50)) break;
        if (GetTickCount() - start >= timeoutMs) return false;
    }
    CloseHandle(thread_);
    thread_ = nullptr;
    return true;
}

DWORD WINAPI TListenDeviceThread::ThreadProc(void* self) {
    auto* listener = static_cast<TListenDeviceThread*>(self);
    listener->Execute();
    // Stopped from inside its walk, nobody waits for it: it frees itself.
    if (listener->walk_.FreeOnEnd()) {
        delete listener;
        return 0;
    }
    // The last act: the owner waiting in Stop may free the object now.
    SetEvent(listener->ended_);
    return 0;
}

void TListenDeviceThread::Execute() {
    while (!terminated_) {
        presence_.BeginWalk(controller_);
        // A short settling pause after the device change.
        if (WaitForSingleObject(stop_, 100) == WAIT_OBJECT_0) break;
        try {
            walk_.Synchronize([this] {
                if (terminated_) return;
                // The host window of now: SetMessageWindowHWND may have
                // named another since the listener started.
                host_ = HostWindow;
                Walk(rootHub_, ports_, 1);
            });
        } catch (...) {
            OutputDebugStringA("VLDevice: USB walk failed\n");
        }
        if (terminated_) break;
        // Removal texts go out from this thread, each a text of its own and
        // with a bounded wait, so a hung host cannot hold the listener.
        for (int m : presence_.TakeRemoved(controller_)) {
            const std::string text = RecorderModel(m).removalText;
            DWORD_PTR result = 0;
            if (host_)
                SendMessageTimeoutA(host_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                                    SMTO_NORMAL | SMTO_ABORTIFHUNG, kSendTimeoutMs, &result);
        }
        ++passes_;
        const HANDLE waits[2] = {stop_, wake_};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0 + 1) break;
    }
}

void TListenDeviceThread::Walk(HANDLE hub, int ports, int level) {
    // A host that stopped the listener in answer to a text gets no more.
    for (int port = 1; port <= ports && !terminated_; ++port) {
        TUsbConnection c;
        if (!api_.Connection(hub, port, c) || !c.connected) continue;
        if (c.isHub) {
            std::string name;
            if (level >= kMaxWalkLevel || !api_.ConnectionName(hub, port, name)) continue;
            HANDLE child = api_.OpenHub(name);
            if (child == INVALID_HANDLE_VALUE || !child) continue;
            int childPorts = 0;
            if (api_.PortCount(child, childPorts)) Walk(child, childPorts, level + 1);
            api_.Close(child);
            continue;
        }
        const int m = FindRecorderModel(c.vendor, c.product);
        if (m >= 0 && presence_.Seen(m, controller_)) SendHostText(RecorderModel(m).arrivalText);
    }
}

}  // namespace vl::dev
