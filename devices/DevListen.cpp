#include "devices/DevListen.h"

#include "devices/TListenDeviceThread.h"
#include "devices/uVAR.h"

#include <memory>
#include <vector>

namespace vl::dev::DevListen {

namespace {

TUsbHubApi* gApi = nullptr;
TRecorderPresence gPresence;
std::vector<std::unique_ptr<TListenDeviceThread>> gThreads;

TUsbHubApi& Api() { return gApi ? *gApi : Win32UsbHubApi(); }

// The device-change window's procedure replaced by one that wakes the
// listener threads.
struct THookObject {
    HWND window = nullptr;
    WNDPROC previous = nullptr;
    bool subclassed = false;
};
THookObject gHook;

LRESULT CALLBACK HookProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DEVICECHANGE && IsDeviceChangeWake(wp)) {
        for (auto& t : gThreads)
            if (t) t->Wake();
        return 0;
    }
    return CallWindowProcA(gHook.previous, wnd, msg, wp, lp);
}

void Hook(HWND wnd) {
    DWORD pid = 0;
    // Only a window of this process and thread can be subclassed safely:
    // its procedure runs where the listener threads are known.
    if (!wnd || !IsWindow(wnd) || GetWindowThreadProcessId(wnd, &pid) != GetCurrentThreadId() ||
        pid != GetCurrentProcessId())
        return;
    auto prev = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HookProc)));
    if (!prev) return;
    gHook = {wnd, prev, true};
}

void Unhook() {
    if (!gHook.subclassed) return;
    // Put the previous procedure back only while ours is still in place; a
    // window subclassed again since keeps its newer procedure chain.
    if (IsWindow(gHook.window) &&
        GetWindowLongPtrA(gHook.window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&HookProc))
        SetWindowLongPtrA(gHook.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gHook.previous));
    gHook = {};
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
            auto t = std::make_unique<TListenDeviceThread>(api, gPresence, n, controller, root, ports, host);
            if (t->Start()) gThreads.push_back(std::move(t));
        }
        HostWindow = host;
        if (gThreads.empty()) return 1;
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
    for (auto& t : gThreads) {
        // A thread that does not end in time keeps its object (and handles):
        // freeing them under it would be worse than the leak.
        if (!t->Stop()) t.release();
    }
    gThreads.clear();
    Unhook();
}

bool Running() { return !gThreads.empty(); }

int Threads() { return static_cast<int>(gThreads.size()); }

void SetUsbHubApi(TUsbHubApi* api) { gApi = api; }

TRecorderPresence& Presence() { return gPresence; }

}  // namespace vl::dev::DevListen
