// The pocket recorders the arrival listener knows, the rules that tell one
// from its USB numbers, and the bookkeeping of which are connected.
#pragma once

#include "devices/TUsbHubApi.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace vl::dev {

struct TRecorderModel {
    uint16_t vendor;
    uint16_t products[3];  // unused slots 0
    const char* arrivalText;
    const char* removalText;
};

constexpr int kRecorderModelCount = 5;
constexpr int kMaxHostControllers = 4;

const TRecorderModel& RecorderModel(int index);
// The model of a device, or -1 when it is no known recorder.
int FindRecorderModel(uint16_t vendor, uint16_t product);

// True for the device-change (WM_DEVICECHANGE) wParam values that make the
// listener walk the buses again.
bool IsDeviceChangeWake(WPARAM wp);

// Device-control answers turned into plain values.
// Names come as wide characters; the low byte of each up to the first zero.
std::string NarrowName(const uint8_t* wide, size_t bytes);
// Node connection information (packed): status at 31, hub flag at 24,
// idVendor/idProduct at 12/14. False when the answer is too short.
bool ParseConnectionInfo(const uint8_t* buf, size_t bytes, TUsbConnection& out);
// Hub node information: the number of ports at 6.
bool ParsePortCount(const uint8_t* buf, size_t bytes, int& ports);

// Which recorders are connected, and on which controller each was last
// seen. Each controller's thread clears its own presence before a walk and
// checks only the recorders of its own controller afterwards, so a recorder
// on one controller is never reported removed by the walk of another.
class TRecorderPresence {
public:
    // A walk of controller c begins.
    void BeginWalk(int c);
    // The walk of controller c found model m; true when it was not connected
    // before (its arrival text is due).
    bool Seen(int m, int c);
    // After the walk of controller c: the models of that controller it did not
    // find, now marked disconnected (their removal texts are due).
    std::vector<int> TakeRemoved(int c);
    bool Connected(int m) const;
    void Reset();

private:
    struct TState {
        bool connected = false;
        int controller = 0;
        uint8_t present = 0;  // one bit per controller
    };
    mutable std::mutex mu_;
    TState states_[kRecorderModelCount];
};

}  // namespace vl::dev
