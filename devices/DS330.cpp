/*
 * Opens device code 103 by subclassing the host window, so that the vendor library's key messages
 * pass through RecorderWindowProc. That procedure turns each message into a state word and sends
 * the event text for the resulting DeviceState. Open binds the host, attaches the subclass, then
 * asks the library for device information and initialises the port. gObject marks the open device,
 * and Close detaches the subclass before freeing it. gRecorderWindow outlives Close, so the lamp
 * notification window stays known.
 */
#include "devices/DS330.h"

#include "devices/DSXDLL.h"
#include "devices/DeviceEvents.h"
#include "devices/SpeechMike6174.h"
#include "devices/WindowSubclass.h"
#include "devices/uVAR.h"

#include <memory>

namespace vl::dev::DS330 {

namespace {

// The open device: the host window (the recorder window), its procedure
// replaced by ours.
struct TDS330Object {
    HWND recorderWindow = nullptr;
    bool subclassed = false;
};

std::unique_ptr<TDS330Object> gObject;
HWND gRecorderWindow = nullptr;

LRESULT CALLBACK RecorderWindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
TWindowSubclass gSubclass(&RecorderWindowProc);

LRESULT CALLBACK RecorderWindowProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Messages other than the key message, and messages arriving after the subclass is detached,
    // go on to the previous procedure unchanged.
    if (msg != vendor::RecorderKeyMessage || !gSubclass.Active(wnd)) return gSubclass.CallPrevious(wnd, msg, wp, lp);
    // A key without a state word (0) keeps the last DeviceState, yet its event text is still sent
    // again.
    if (const uint32_t state = KeyStateWord(wp)) DeviceState = state;
    SendDeviceEvent(EventTextOfState(DeviceState));
    return 0;
}

}  // namespace

uint32_t KeyStateWord(WPARAM key) {
    // Bit 0x8000 marks the release of the key in the low bits.
    switch (key) {
    // For example, key 1 gives 10 when pressed and 20 when released (0x8001); keys 128 and 256
    // share one word.
    case 1: return 10;
    case 2: return 5;
    case 4: return 1;
    case 8: return 3;
    case 16: return 30;
    case 64: return 70;
    case 128: case 256: return 50;
    case 0x8001: return 20;
    case 0x8002: return 6;
    case 0x8004: return 2;
    case 0x8008: return 4;
    case 0x8010: return 40;
    case 0x8040: return 80;
    case 0x8080: case 0x8100: return 60;
    default: return 0;
    }
}

int32_t Open(HWND host) {
    try {
        TRecorderLib& dsx = Vendor().dsx;
        // A second Open while gObject exists fails and leaves the first session untouched.
        if (!host || !dsx.module || gObject) return 1;
        BeginDeviceSession(host);
        gObject = std::make_unique<TDS330Object>();
        gObject->recorderWindow = host;
        gRecorderWindow = host;
        SetLampNotifyWindow(host);  // the hand microphone's lamp notifies this window from now on
        // From here a failure still leaves gObject set, so IsOpen answers true until Close
        // detaches and frees it.
        if (!gSubclass.Attach(host)) return 1;
        gObject->subclassed = true;
        // Static buffers, reused by every Open, receive the two device-information blocks the
        // library fills.
        static uint8_t deviceInfo1[vendor::kDeviceInfoSize], deviceInfo2[vendor::kDeviceInfoSize];
        if (!dsx.deviceInfo || dsx.deviceInfo(deviceInfo1, deviceInfo2) != vendor::kOk) return 1;
        if (!dsx.initPort || dsx.initPort(host, 0) != vendor::kOk) return 1;
        return 0;
    } catch (...) {
        return 1;
    }
}

int32_t Close() {
    if (gObject) {
        if (gObject->subclassed) gSubclass.Detach(gObject->recorderWindow);
        gObject.reset();
    }
    return 0;
}

bool IsOpen() { return gObject != nullptr; }

HWND RecorderWindow() { return gRecorderWindow; }

}  // namespace vl::dev::DS330
