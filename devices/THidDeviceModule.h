// The device modules on the HID layer: LFH109Phil (code 100), LFH109Hama
// (101), SpeechMike6274 (102) and SpeechMike6264B (106). Each takes the HID
// devices its filter accepts, reads each on a thread of its own and turns
// the reports into event texts on the host thread.
#pragma once

#include "devices/HidControllerClass.h"
#include "devices/HidReportRules.h"
#include "devices/TUSBDeviceThread.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace vl::dev {

class THidDeviceModule {
public:
    explicit THidDeviceModule(int32_t code) : code_(code) {}
    ~THidDeviceModule() { Close(); }
    THidDeviceModule(const THidDeviceModule&) = delete;
    THidDeviceModule& operator=(const THidDeviceModule&) = delete;

    // 0 opened; 1 host window 0 or already open; 2 no matching device
    // (code 101: or any failure); 3 listing failed or another controller
    // exists.
    int32_t Open(HWND host, THidApi& api);
    // Stops and joins every read thread, then frees the devices. 0, or 3
    // when called from this module's own report handling (nothing is
    // stopped then: the reader waits for that handling to end).
    int32_t Close();
    bool IsOpen() const { return controller_ != nullptr; }

    int32_t Code() const { return code_; }
    size_t ThreadCount() const { return threads_.size(); }
    const TUSBDeviceThread* Thread(size_t i) const { return threads_[i].get(); }
    TJvHidDeviceController* Controller() const { return controller_.get(); }
    const TMikeFlags& MikeFlags() const { return flags_; }

private:
    void OnDeviceChange();
    void OnDeviceUnplug(TJvHidDevice& dev);
    void HandleReport(const std::vector<uint8_t>& report);

    int32_t code_;
    std::unique_ptr<TJvHidDeviceController> controller_;
    std::vector<std::unique_ptr<TUSBDeviceThread>> threads_;
    TMikeFlags flags_;
    bool handling_ = false;
};

// The module of a HID device code (100, 101, 102, 106), null for others.
THidDeviceModule* HidModule(int32_t code);

// The HID calls the modules make: the platform's unless a test stands a
// scripted one in (null: the platform's).
void SetHidApi(THidApi* api);
THidApi& HidApi();

// The lamp call of the slide-switch microphone (code 106): SetSMLamp unless
// a test sets another (null: SetSMLamp).
void SetMikeLamp(std::function<void(int32_t on, int32_t insert, int32_t state)> lamp);

}  // namespace vl::dev
