/*
 * Keeps one module for each HID device code and runs its open and close. Open builds a controller
 * over the HID calls; its change handler checks out each device the filter accepts and gives it a
 * TUSBDeviceThread, and its unplug handler stops that reader and checks the device back in.
 * Readers pass each report to HandleReport. For code 106 it steps the slide-switch state machine;
 * for the other codes it maps the report to a device state, and either way it sends the event
 * texts. handling_ marks a report being handled, so Close never stops the reader whose call it is
 * inside.
 */
#include "devices/THidDeviceModule.h"

#include "devices/DeviceEvents.h"
#include "devices/SpeechMike6174.h"
#include "devices/uVAR.h"

#include <stdexcept>

namespace vl::dev {

namespace {

// Null until a test calls SetHidApi; HidApi then falls back to the platform's calls.
THidApi* gHidApi = nullptr;
// Empty unless a test sets it; HandleReport then calls SetSMLamp instead.
std::function<void(int32_t, int32_t, int32_t)> gMikeLamp;

}  // namespace

void SetHidApi(THidApi* api) { gHidApi = api; }
THidApi& HidApi() { return gHidApi ? *gHidApi : Win32HidApi(); }
void SetMikeLamp(std::function<void(int32_t, int32_t, int32_t)> lamp) { gMikeLamp = std::move(lamp); }

// The first call builds all four modules, whatever the code asked for, and every later call
// returns the same object for a code.
THidDeviceModule* HidModule(int32_t code) {
    // Never destroyed: the library closes the open device itself when it is
    // unloaded, and at process exit there is nothing left to stop.
    static auto* phil = new THidDeviceModule(kCodeLFH109Phil);
    static auto* hama = new THidDeviceModule(kCodeLFH109Hama);
    static auto* pro = new THidDeviceModule(kCodeSpeechMike6274);
    static auto* classic = new THidDeviceModule(kCodeSpeechMike6264B);
    switch (code) {
    case kCodeLFH109Phil: return phil;
    case kCodeLFH109Hama: return hama;
    case kCodeSpeechMike6274: return pro;
    case kCodeSpeechMike6264B: return classic;
    default: return nullptr;
    }
}

int32_t THidDeviceModule::Open(HWND host, THidApi& api) {
    if (host == nullptr || IsOpen()) return 1;
    // Code 101 reports every failure as 2; the other codes report a failed controller or handler
    // setup as 3.
    const int32_t failure = code_ == kCodeLFH109Hama ? 2 : 3;
    try {
        controller_ = std::make_unique<TJvHidDeviceController>(api);
    } catch (...) {
        controller_.reset();
        return failure;
    }
    // Each open starts from fresh slide-switch flags, so flags left from the last session do not
    // steer the first report.
    flags_ = {};
    try {
        controller_->SetOnDeviceUnplug([this](TJvHidDevice& d) { OnDeviceUnplug(d); });
        controller_->SetOnDeviceChange([this] { OnDeviceChange(); });
    } catch (...) {
        // Readers that were already started go before the controller whose devices they read.
        threads_.clear();
        controller_.reset();
        return failure;
    }
    // Only OnDeviceChange adds readers, so an empty list means the filter accepted no device: the
    // controller is dropped and the answer is 2.
    if (threads_.empty()) {
        controller_.reset();
        return 2;
    }
    BeginDeviceSession(host);
    return 0;
}

int32_t THidDeviceModule::Close() {
    // Refused while a report is being handled, because stopping would join the very reader this
    // call runs under.
    if (IsOpen() && handling_) return 3;
    // The host window is cleared even when no device is open.
    HostWindow = nullptr;
    if (!IsOpen()) return 0;
    // Every reader ends before the devices it reads are freed.
    for (auto& t : threads_) {
        try {
            t->Stop();
        } catch (...) {
        }
    }
    threads_.clear();
    controller_.reset();
    // A later Open starts again from state 0.
    DeviceState = 0;
    return 0;
}

void THidDeviceModule::OnDeviceChange() {
    // Devices still checked out keep their threads; new ones are examined.
    while (TJvHidDevice* d = controller_->CheckOutByClass("HIDClass")) {
        THidFilterInput in;
        in.hasAttributes = d->HasAttributes();
        in.vendor = d->VendorID();
        in.deviceNumber = d->PnPInfo().deviceNumber;
        in.description = d->PnPInfo().description;
        in.product = d->ProductName();
        if (!HidDeviceAccepted(code_, in)) continue;  // stays checked out
        // The new reader's index is the number of readers already running; the last argument is
        // true only for code 102.
        threads_.push_back(std::make_unique<TUSBDeviceThread>(
            *d, threads_.size(), [this](const std::vector<uint8_t>& r) { HandleReport(r); },
            code_ == kCodeSpeechMike6274));
    }
}

void THidDeviceModule::OnDeviceUnplug(TJvHidDevice& dev) {
    // The reader is found by the device's address; a device without a reader is only checked in.
    for (auto it = threads_.begin(); it != threads_.end(); ++it) {
        if (&(*it)->Device() == &dev) {
            if (!(*it)->Stop()) {
                // A reader that cannot end (its report is being handled
                // further up this thread's stack) keeps its object and its
                // device: freeing either would pull them from under it.
                it->release();
                threads_.erase(it);
                return;
            }
            threads_.erase(it);
            break;
        }
    }
    // A device is checked in only after its reader has ended, or when it never had one.
    controller_->CheckIn(dev);
}

void THidDeviceModule::HandleReport(const std::vector<uint8_t>& report) {
    // The flag is set for the whole handling, so a Close called from a sent text answers 3; the
    // catch clears it before rethrowing, so an exception cannot leave Close refusing for good.
    handling_ = true;
    try {
        if (code_ == kCodeSpeechMike6264B) {
            const TMikeStep step = SpeechMike6264Step(report, PreviousEvent, flags_);
            for (const auto& a : step.actions) {
                if (a.lamp) {
                    // A test's lamp call takes the place of SetSMLamp; 1 is passed as the first
                    // argument.
                    if (gMikeLamp) gMikeLamp(1, a.insert, a.state);
                    else SetSMLamp(1, a.insert, a.state);
                } else {
                    SendDeviceEvent(a.text);
                    PumpMessages();
                }
            }
            // PreviousEvent takes the step's value only after all of the step's actions have run.
            PreviousEvent = step.previous;
            if (!step.finalText.empty()) SendDeviceEvent(step.finalText);
            PumpMessages();
        } else {
            // The new state comes from the report, the previous event and the current state, and
            // it is also kept as the previous event for the next report; an empty text sends
            // nothing.
            DeviceState = HidStateAfterReport(code_, report, PreviousEvent, DeviceState);
            PreviousEvent = DeviceState;
            const std::string text = EventTextOfState(DeviceState);
            if (!text.empty()) SendDeviceEvent(text);
        }
    } catch (...) {
        handling_ = false;
        throw;
    }
    handling_ = false;
}

}  // namespace vl::dev
