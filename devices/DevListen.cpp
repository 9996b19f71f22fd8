#include "devices/DevListen.h"

#include "devices/TListenDeviceThread.h"
#include "devices/WindowSubclass.h"
#include "devices/uVAR.h"

#include <atomic>
#include <memory>
#include <vector>

namespace vl::dev::DevListen {

namespace {

TUsbHubApi* gApi = nullptr;
TRecorderPresence gPresence;
std::vector<std::unique_ptr<TListenDeviceThread>> gThreads;

TUsbHubApi& Api() { return gApi ? *gApi : Win32UsbHubApi(); }

// The device-change window's procedure replaced by one that wakes the
// listener threads. The window may belong to another thread of the process:
// its procedure then runs there, so the threads it wakes are guarded by a
// lock (and so is the subclass's own record).
LRESULT CALLBACK HookProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
TWindowSubclass gSubclass(&HookProc);

struct THookObject {
    HWND window = nullptr;
    bool subclassed = false;
};
THookObject gHook;
std::vector<TListenDeviceThread*> gWakeList;
std::atomic<int> gWakes{0};

CRITICAL_SECTION& HookLock() {
    static CRITICAL_SECTION* lock = [] {
        auto* cs = new CRITICAL_SECTION;
        InitializeCriticalSection(cs);
        return cs;
    }();
    return *lock;
}

struct THookGuard {
    THookGuard() { EnterCriticalSection(&HookLock()); }
    ~THookGuard() { LeaveCriticalSection(&HookLock()); }
};

LRESULT CALLBACK HookProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DEVICECHANGE && IsDeviceChangeWake(wp) && gSubclass.Active(wnd)) {
        THookGuard guard;
        for (TListenDeviceThread* t : gWakeList) t->Wake();
        ++gWakes;
        return 0;
    }
    return gSubclass.CallPrevious(wnd, msg, wp, lp);
}

// Only a window of this process can take our procedure (any of its threads:
// the procedure only wakes the listener threads).
void Hook(HWND wnd) {
    if (gSubclass.Attach(wnd)) gHook = {wnd, true};
}

void Unhook() {
    if (gHook.subclassed) gSubclass.Detach(gHook.window);
    gHook = {};
}

void SetWakeList() {
    THookGuard guard;
    gWakeList.clear();
    for (auto& t : gThreads) gWakeList.push_back(t.get());
}

}  // namespace

int32_t Start(HWND host, HWND deviceChangeWindow) {
    if (!gThreads.empty()) return 0;
    try {
        TUsbHubApi& api = Api();
        for (int n = 0; n < kMaxHostControllers; ++n) {
            HANDLE controller = api.OpenController(n);
            if (controller == INVALID_HANDLE_VALUE || !controller) continue;
            std::string rootName;
            HANDLE root = INVALID_HANDLE_VALUE;
            int ports = 0;
            if (api.RootHubName(controller, rootName)) root = api.OpenHub(rootName);
            if (root == INVALID_HANDLE_VALUE || !root || !api.PortCount(root, ports)) {
                if (root != INVALID_HANDLE_VALUE && root) api.Close(root);
                api.Close(controller);
                continue;
            }
            auto t = std::make_unique<TListenDeviceThread>(api, gPresence, n, controller, root, ports);
            if (t->Start()) gThreads.push_back(std::move(t));
        }
        HostWindow = host;
        if (gThreads.empty()) return 1;
        SetWakeList();
        gWakes = 0;
        Hook(deviceChangeWindow);
        DeviceState = 0;
        PreviousEvent = 0;
        return 0;
    } catch (...) {
        Stop();
        return 1;
    }
}

void Stop() {
    {
        THookGuard guard;
        gWakeList.clear();
    }
    for (auto& t : gThreads) {
        // A thread that does not end in time keeps its object (and handles):
        // freeing them under it would be worse than the leak. One stopped
        // from inside its own walk frees them itself once the walk returns.
        if (!t->Stop()) t.release();
    }
    gThreads.clear();
    Unhook();
}

bool Running() { return !gThreads.empty(); }

int Threads() { return static_cast<int>(gThreads.size()); }

int Wakes() { return gWakes.load(); }

int Passes() {
    int n = 0;
    for (const auto& t : gThreads) n += t->Passes();
    return n;
}

void SetUsbHubApi(TUsbHubApi* api) { gApi = api; }

TRecorderPresence& Presence() { return gPresence; }

}  // namespace vl::dev::DevListen
