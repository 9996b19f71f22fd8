// Device code 200: the foot switch on a joystick, on the game port (Windows
// 9x) or behind the foot-switch driver (Windows NT 4). A polling thread reads
// the buttons every 80 ms and hands them to the host thread, where their sum
// becomes an event: 1 REW, 2 LISTEN, 3 FF, 0 lets the last one go.
#pragma once

#include "devices/TGameApi.h"
#include "devices/WorkerThread.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace vl::dev {

class TGameDeviceThread : public TStoppableWorker {
public:
    static constexpr DWORD kPollMs = 80;

    explicit TGameDeviceThread(TGameApi& api);
    ~TGameDeviceThread() override;

    // Set once the thread has left its loop (no joystick, no driver, or
    // stopped); it then waits for Stop.
    HANDLE EndedEvent() const { return endedEvent_; }
    bool Ended() const { return ended_.load(); }

private:
    void Execute() override;
    void FirstPass();
    void ReadJoystick();
    void ReadGamePort();

    TGameApi& api_;
    HANDLE endedEvent_;
    std::atomic<bool> ended_{false};
    std::atomic<bool> giveUp_{false};
};

// "RetVal1 != RetVal2-->" first "-" second: two reads of the game port disagreed.
std::string GamePortMismatchText(uint8_t first, uint8_t second);

// The buttons a game-port byte stands for (Windows 9x): 3 for 0xC0-0xCF,
// 2 for 0xD0-0xDF, 1 for 0xE0-0xEF, 0 for 0xF0-0xFF, the byte itself below 0xC0.
int32_t GamePortButtons(uint8_t value);

// The game port the module reads: the platform's unless a test stands a
// scripted one in (null: the platform's).
void SetGameApi(TGameApi* api);
TGameApi& GameApi();

namespace LFH109Game {
// 0 while the polling thread runs after the first second, 1 when it ended
// within it. The window is not checked.
int32_t Open(HWND host, TGameApi& api = GameApi());
int32_t Close();
bool IsOpen();
}  // namespace LFH109Game

}  // namespace vl::dev
