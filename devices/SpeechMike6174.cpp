/*
 * Drives device code 2 and the microphone lamp through MCI string commands. Opening replaces the
 * host window's procedure, so the driver's notification messages become state words and event
 * texts. The lamp functions reuse the same MCI alias. Module globals hold the send hook, the
 * alias-open flag, the lamp's notification window and the single open device object. Because
 * gMciOpen is shared, closing code 2 also ends lamp use, and switching the lamp off closes an
 * alias that code 2 opened.
 */
#include "devices/SpeechMike6174.h"

#include "devices/DeviceEvents.h"
#include "devices/WindowSubclass.h"
#include "devices/uVAR.h"

#include <mmsystem.h>

#include <memory>

namespace vl::dev {

namespace {

TMciSendString gSend = nullptr;
bool gMciOpen = false;
HWND gLampWindow = nullptr;

struct TNotifyCode {
    LPARAM code;
    uint32_t state;
};
// DictCtrlStateOf searches this table linearly; the codes are distinct, so the order of entries
// does not matter.
constexpr TNotifyCode kNotifyCodes[] = {
    {0x10006, 30}, {0x10007, 40}, {0x10008, 50}, {0x10009, 60}, {0x1000A, 10}, {0x1000B, 20},
    {0x1000C, 1},  {0x1000D, 2},  {0x1000E, 3},  {0x1000F, 4},  {0x10014, 5},  {0x10015, 6},
};

// The object of code 2: the host window (its procedure replaced by ours
// while the device is open).
struct TSpeechMike6174Object {
    HWND window = nullptr;
};
std::unique_ptr<TSpeechMike6174Object> gObject;

LRESULT CALLBACK SpeechMikeProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
// The procedure is declared before its definition because this global needs its address at
// construction.
TWindowSubclass gSubclass(&SpeechMikeProc);

LRESULT CALLBACK SpeechMikeProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    // Only windows the subclass has attached are handled; other messages, and this message on
    // other windows, go to the previous procedure.
    if (msg == DictCtrlNotifyMessage && gSubclass.Active(wnd)) {
        try {
            // An unknown code yields 0 and leaves DeviceState unchanged, so the text of the
            // current state is sent again.
            if (uint32_t s = DictCtrlStateOf(lp)) DeviceState = s;
            return SendDeviceEvent(EventTextOfState(DeviceState));
        } catch (...) {
            return 0;
        }
    }
    return gSubclass.CallPrevious(wnd, msg, wp, lp);
}

void OpenAlias(const char* openCommand, HWND notify) {
    // The lamp's open carries a doubled blank; a winmm that reads the empty
    // word between the blanks as the device name refuses it, so the open is
    // tried once more in the device's own form.
    if (SendMciCommand(openCommand, notify) != 0 && std::string(openCommand) != kMciOpenForDevice)
        SendMciCommand(kMciOpenForDevice, notify);
    SendMciCommand(kMciActivate, notify);
    gMciOpen = true;
}

}  // namespace

std::string LampCommand(int32_t insert, int32_t state) {
    std::string c = "display spmike state ";
    switch (state) {
    case 0: c += "stop "; break;
    case 1: c += "record "; break;
    case 2: c += "recstby "; break;
    default: break;
    }
    // Examples: insert 1 with state 1 gives "display spmike state record insert"; state 0 gives
    // "...state stop " with no insert word; insert 2 with state 2 ends in "recstby " with a
    // trailing blank.
    if (state != 0) c += insert == 0 ? "overwrite" : insert == 1 ? "insert" : "";
    return c;
}

uint32_t DictCtrlStateOf(LPARAM code) {
    for (const auto& c : kNotifyCodes)
        if (c.code == code) return c.state;
    return 0;
}

void SetMciSendString(TMciSendString send) { gSend = send; }

MCIERROR SendMciCommand(const std::string& command, HWND notify) {
    char ret[512] = {};
    // A null hook falls back to the platform's mciSendStringA.
    const MCIERROR err = (gSend ? gSend : mciSendStringA)(command.c_str(), ret, 511, notify);
    if (err != 0) {
        char text[256] = {};
        mciGetErrorStringA(err, text, sizeof text);
        // The result of the "close all" fallback is ignored; the function still returns the error
        // of the first command.
        if (command == kMciClose) (gSend ? gSend : mciSendStringA)(kMciCloseAll, ret, 511, notify);
    }
    return err;
}

bool MciOpen() { return gMciOpen; }

void SetLampNotifyWindow(HWND window) { gLampWindow = window; }

int32_t SetSMLamp(int32_t on, int32_t insert, int32_t state) {
    try {
        // Any value other than 1 means off, and the result is 1 whether or not the alias was open.
        if (on != 1) {
            if (gMciOpen) {
                // The flag is cleared before the close, so it is already false if the close
                // throws.
                gMciOpen = false;
                SendMciCommand(kMciClose, gLampWindow);
            }
            return 1;
        }
        if (!gMciOpen) OpenAlias(kMciOpenForLamp, gLampWindow);
        SendMciCommand(LampCommand(insert, state), gLampWindow);
        PumpMessages();
        return 0;
    } catch (...) {
        return 0;
    }
}

namespace SpeechMike6174 {

int32_t Open(HWND host) {
    try {
        if (gObject) return 0;  // open already: the window keeps its one replacement
        BeginDeviceSession(host);
        gObject = std::make_unique<TSpeechMike6174Object>();
        gObject->window = host;
        // The procedure is attached before the MCI open, so notifications sent to host after the
        // open already reach SpeechMikeProc.
        gSubclass.Attach(host);
        OpenAlias(kMciOpenForDevice, host);
    } catch (...) {
    }
    // Errors are swallowed, so the result is 0 even when the open threw part way through.
    return 0;
}

int32_t Close() {
    try {
        if (!gObject) return 0;
        // The alias is closed with the window stored at open; gMciOpen is then cleared whatever
        // the close returned, so a later SetSMLamp opens the alias afresh.
        SendMciCommand(kMciClose, gObject->window);
        gMciOpen = false;
        gSubclass.Detach(gObject->window);
        gObject.reset();
    } catch (...) {
    }
    return 0;
}

bool IsOpen() { return gObject != nullptr; }

}  // namespace SpeechMike6174

}  // namespace vl::dev
