/*
 * Drives device code 105 through two vendor libraries, loaded on the first open and kept in
 * globals. Open needs both libraries and asks the USB one whether a switch is present. It then
 * creates a hidden utility window and hands it to the USB library. Pedal messages arriving at that
 * window become device events for the host. Close calls the vendor close, frees the window and
 * forgets the serial library's entry points. A non-null gWindow is what marks the switch as open.
 */
#include "devices/VendorFootSwitch.h"

#include "devices/DeviceEvents.h"
#include "soundkernel/libshared/uLibraryLoader.h"
#include "devices/uVAR.h"
#include "soundkernel/libshared/VLTimer.h"

namespace vl::dev {

namespace {

// The vendor functions (standard calling convention).
using TGetFootSWInfo = int32_t(WINAPI*)(int32_t* present);
using TOpenUSBFootSW = int32_t(WINAPI*)(HWND window, int32_t reserved);
using TGetFootSWStatus = int32_t(WINAPI*)(int32_t* status);
using TCloseUSBFootSW = int32_t(WINAPI*)(int32_t reserved);
using TCheckFootSwitch = int32_t(WINAPI*)();
using TOpenRSFootSW = int32_t(WINAPI*)(HWND window, int32_t port);
using TCloseRSFootSW = int32_t(WINAPI*)();

struct TUsbLibrary {
    HMODULE module = nullptr;
    TGetFootSWInfo getInfo = nullptr;
    TOpenUSBFootSW open = nullptr;
    TGetFootSWStatus getStatus = nullptr;
    TCloseUSBFootSW close = nullptr;
};
struct TSerialLibrary {
    HMODULE module = nullptr;
    TCheckFootSwitch check = nullptr;
    TOpenRSFootSW open = nullptr;
    TCloseRSFootSW close = nullptr;
};

// Loaded on the first open and kept.
TUsbLibrary gUsb;
TSerialLibrary gSerial;
// TMessageWindow: the hidden window the USB library reports to.
HWND gWindow = nullptr;

// Casts through void* to turn GetProcAddress's result into the vendor function type; a missing
// export yields null.
template <class F>
F Function(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool LoadUsbLibrary() {
    // Once the module is loaded, later calls reuse it and only recheck the needed entry points.
    if (!gUsb.module) {
        HMODULE m = vl::LoadLibraryByName("DSSUSBF.dll");
        if (!m) return false;
        gUsb = {m, Function<TGetFootSWInfo>(m, "GetFootSWInfo"), Function<TOpenUSBFootSW>(m, "OpenUSBFootSW"),
                Function<TGetFootSWStatus>(m, "GetFootSWStatus"), Function<TCloseUSBFootSW>(m, "CloseUSBFootSW")};
    }
    // A library without the calls we make is as good as missing.
    return gUsb.getInfo && gUsb.open && gUsb.close;
}

bool LoadSerialLibrary() {
    if (!gSerial.module) {
        HMODULE m = vl::LoadLibraryByName("DSSFSAPI.dll");
        if (!m) return false;
        gSerial = {m, Function<TCheckFootSwitch>(m, "CheckFootSwitch"), Function<TOpenRSFootSW>(m, "OpenRSFootSW"),
                   Function<TCloseRSFootSW>(m, "CloseRSFootSW")};
    }
    // Only the module has to load; none of the serial entry points is called in this file.
    return true;
}

LRESULT MessageWindowProc(void*, HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != FootSwitchMessage) return DefWindowProcA(wnd, msg, wp, lp);
    try {
        TDeviceEvent e;
        bool known = true;
        // wParam 2, 4 and 8 are pedals pressed, and the same value with 0x8000 set is their
        // release. For example, 0x8004 is rewind released; any other value is ignored.
        switch (wp) {
        case 2: e = TDeviceEvent::ListenOn; break;
        case 4: e = TDeviceEvent::RewOn; break;
        case 8: e = TDeviceEvent::FfOn; break;
        case 0x8002: e = TDeviceEvent::ListenOff; break;
        case 0x8004: e = TDeviceEvent::RewOff; break;
        case 0x8008: e = TDeviceEvent::FfOff; break;
        default: known = false; break;
        }
        if (known) {
            DeviceState = EventStateWord(e);
            SendDeviceEvent(EventText(e));
        }
        // This also runs for unknown values, leaving PreviousEvent equal to the unchanged state
        // word.
        PreviousEvent = DeviceState;
    } catch (...) {
    }
    return 0;
}

void FreeMessageWindow() {
    vl::DeallocateUtilWindow(gWindow);
    gWindow = nullptr;
}

}  // namespace

namespace VendorFootSwitch {

int32_t Open(HWND host) {
    try {
        if (gWindow) return 0;  // open already
        if (!LoadUsbLibrary() || !LoadSerialLibrary()) return 1;
        int32_t present = 0;
        if (gUsb.getInfo(&present) != kVendorSuccess || present == 0) return 2;
        gWindow = vl::AllocateUtilWindow(&MessageWindowProc, nullptr);
        if (!gWindow) return 3;
        // On refusal the window is freed again, so gWindow stays null and a later Open starts
        // over.
        if (gUsb.open(gWindow, 0) != kVendorSuccess) {
            FreeMessageWindow();
            return 3;
        }
        BeginDeviceSession(host);
        return 0;
    } catch (...) {
        // Also frees a window created before the failure.
        FreeMessageWindow();
        return 3;
    }
}

int32_t Close() {
    try {
        // With no USB library loaded, or one without a close call, there is nothing to close and
        // the answer is 0.
        if (!gUsb.module || !gUsb.close) return 0;
        // A failed vendor close keeps the window, so IsOpen stays true.
        if (gUsb.close(0) != kVendorSuccess) return 4;
        FreeMessageWindow();
        gSerial = {};  // forgotten, not freed
        PumpMessages();
    } catch (...) {
    }
    return 0;
}

bool IsOpen() { return gWindow != nullptr; }

HWND MessageWindow() { return gWindow; }

}  // namespace VendorFootSwitch

}  // namespace vl::dev
