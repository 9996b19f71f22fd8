#include "devices/LFH109Game.h"

#include "devices/DeviceEvents.h"
#include "devices/uVAR.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <mmsystem.h>

#include <cstdlib>
#include <memory>

namespace vl::dev {

namespace {

// Module state of the polling thread and its handlers.
bool gFirstPassDone = false;
bool gJoystickMode = false;
UINT gJoystick = 0;
UINT gJoystickButtons = 0;
int32_t gA = 0, gB = 0, gC = 0;

std::unique_ptr<TGameDeviceThread> gThread;
TGameApi* gGameApi = nullptr;

constexpr uint16_t kDefaultGamePort = 0x201;

// On the host thread: the sum of the buttons read.
void ButtonHandler() {
    const int32_t n = gA + gB + gC;
    switch (n) {
    case 0: DeviceState = PedalRelease(PreviousEvent, DeviceState); break;
    case 1: DeviceState = 1; break;
    case 2: DeviceState = 5; break;
    case 3: DeviceState = 3; break;
    default: break;
    }
    PreviousEvent = DeviceState;
    const bool pedalWord = DeviceState >= 1 && DeviceState <= 6;
    SendDeviceEvent(pedalWord ? EventTextOfState(DeviceState) : std::to_string(n));
}

// On the host thread: the foot-switch driver's value (Windows NT 4).
void DriverHandler(TGameApi& api, std::atomic<bool>& giveUp) {
    uint32_t value = 0;
    if (!api.ReadFootSwitchDriver(value)) {
        giveUp = true;
        value = 0;
    }
    switch (value & 0xF0) {
    case 0xC0: DeviceState = 3; break;
    case 0xD0: DeviceState = 5; break;
    case 0xE0: DeviceState = 1; break;
    case 0xF0: DeviceState = PedalRelease(PreviousEvent, DeviceState); break;
    default: break;
    }
    PreviousEvent = DeviceState;
    SendDeviceEvent(EventTextOfState(DeviceState));
}

}  // namespace

void SetGameApi(TGameApi* api) { gGameApi = api; }
TGameApi& GameApi() { return gGameApi ? *gGameApi : Win32GameApi(); }

std::string GamePortMismatchText(uint8_t first, uint8_t second) {
    return "RetVal1 != RetVal2-->" + std::to_string(first) + "-" + std::to_string(second);
}

int32_t GamePortButtons(uint8_t value) {
    if (value >= 0xF0) return 0;
    if (value >= 0xE0) return 1;
    if (value >= 0xD0) return 2;
    if (value >= 0xC0) return 3;
    return value;
}

TGameDeviceThread::TGameDeviceThread(TGameApi& api)
    : api_(api), endedEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    StartWorker();
}

TGameDeviceThread::~TGameDeviceThread() {
    // A thread that did not end in time keeps its event.
    if (Stop() && endedEvent_) CloseHandle(endedEvent_);
}

void TGameDeviceThread::FirstPass() {
    gFirstPassDone = true;
    if (api_.JoystickCount() == 0) return;
    UINT buttons = 0;
    if (api_.JoystickPosition(0, buttons)) {
        gJoystickMode = true;
        gJoystick = 0;
    } else if (api_.JoystickPosition(1, buttons)) {
        gJoystickMode = true;
        gJoystick = 1;
    }
    if (gJoystickMode && !api_.JoystickButtons(gJoystick, gJoystickButtons)) gJoystickMode = false;
}

void TGameDeviceThread::ReadJoystick() {
    UINT buttons = 0;
    if (!api_.JoystickPosition(gJoystick, buttons)) {
        gJoystickMode = false;
        return;
    }
    gA = (buttons & JOY_BUTTON1) ? 1 : 0;
    gB = (buttons & JOY_BUTTON2) ? 2 : 0;
    if (gJoystickButtons == 3) gC = (buttons & JOY_BUTTON3) ? 3 : 0;
}

void TGameDeviceThread::ReadGamePort() {
    int port = std::atoi(ReadIniString("VL2000", "FSPort", "513", "Verolan.ini").c_str());
    if (port == 0) port = kDefaultGamePort;
    const uint8_t first = api_.ReadPort(static_cast<uint16_t>(port));
    const uint8_t second = api_.ReadPort(static_cast<uint16_t>(port));
    if (first != second) {
        SendDeviceEvent(GamePortMismatchText(first, second));
        return;
    }
    gA = 0;
    gB = GamePortButtons(first);
    SynchronizeHandler(ButtonHandler);
}

void TGameDeviceThread::Execute() {
    try {
        while (!terminated_ && !giveUp_) {
            if (!gFirstPassDone) FirstPass();
            gC = 0;
            if (gJoystickMode) ReadJoystick();
            if (WaitForSingleObject(stop_, kPollMs) == WAIT_OBJECT_0 || terminated_) break;
            if (gJoystickMode) {
                SynchronizeHandler(ButtonHandler);
            } else {
                switch (api_.Platform()) {
                case TGameApi::TPlatform::NT4:
                    SynchronizeHandler([this] { DriverHandler(api_, giveUp_); });
                    break;
                case TGameApi::TPlatform::NT5OrLater:
                    giveUp_ = true;
                    break;
                case TGameApi::TPlatform::Win9x:
                    ReadGamePort();
                    break;
                }
            }
            PumpMessages();
        }
    } catch (...) {
        OutputDebugStringA("VLDevice: game port polling failed\n");
    }
    ended_ = true;
    SetEvent(endedEvent_);
    // Parked until the owner stops it: workers end only when the host
    // closes the device.
    WaitForSingleObject(stop_, INFINITE);
}

namespace LFH109Game {

int32_t Open(HWND host, TGameApi& api) {
    try {
        if (gThread && !gThread->Ended()) return 1;  // polling already
        if (gThread) Close();
        // The host window is stored first: a pedal pressed during the first
        // second reaches this host, not the window of an earlier device.
        BeginDeviceSession(host);
        gThread = std::make_unique<TGameDeviceThread>(api);
        PumpMessages();
        // The first second: events of the thread are handled meanwhile, and
        // a thread that gives up at once ends the wait early.
        vl::WaitForThreadPumping(gThread->EndedEvent(), 1000);
        PumpMessages();
        return gThread->Ended() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

int32_t Close() {
    HostWindow = nullptr;
    try {
        if (gThread) {
            PumpMessages();
            // Not stopped in time, or stopped from inside its own handler
            // (it frees itself as it ends then): its object must outlive it.
            if (gThread->Stop()) gThread.reset();
            else gThread.release();
            PumpMessages();
        }
    } catch (...) {
    }
    gFirstPassDone = false;
    gJoystickMode = false;
    return 0;
}

bool IsOpen() { return gThread != nullptr; }

}  // namespace LFH109Game

}  // namespace vl::dev
