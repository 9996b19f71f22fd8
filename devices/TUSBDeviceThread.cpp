/*
 * Runs the read loop of one HID device thread. Each report read into report_ is copied and passed
 * to onReport_ on the host thread. A failed read either backs off and retries or ends the loop.
 * After the loop the thread closes the read handle, sets ended_ and idles on the stop event.
 */
#include "devices/TUSBDeviceThread.h"

#include "devices/WorkerThread.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <cstdio>

namespace vl::dev {

TUSBDeviceThread::TUSBDeviceThread(TJvHidDevice& device, size_t index, TReportHandler onReport, bool retryOnFailure)
    : device_(device), index_(index), onReport_(std::move(onReport)), retry_(retryOnFailure),
      report_(device.InputReportLength()) {
    // Started last, once report_ has the device's input report length, since Execute reads into
    // it.
    StartWorker();
}

TUSBDeviceThread::~TUSBDeviceThread() { Stop(); }

void TUSBDeviceThread::Execute() {
    int failures = 0;
    while (!terminated_) {
        ++reads_;
        const THidReadResult r = device_.ReadReport(report_.data(), stop_);
        // A stop ends the loop without counting as a failure.
        if (r == THidReadResult::Stopped) break;
        if (r == THidReadResult::Failed) {
            ++failures;
            const bool giveUp = !retry_ || failures >= kMaxReadFailures;
            char line[96];
            std::snprintf(line, sizeof line, "VLDevice: HID read failed (win error code: %lu)%s\n", GetLastError(),
                          giveUp ? ", reading ends" : "");
            OutputDebugStringA(line);
            if (giveUp) break;
            // The pause doubles with each failure in a row: 20, 40, 80 and 160 ms before the fifth
            // failure gives up. A stop signalled during the pause ends the loop.
            if (WaitForSingleObject(stop_, kFirstBackoffMs << (failures - 1)) == WAIT_OBJECT_0) break;
            continue;
        }
        failures = 0;
        // The handler gets its own copy, not report_ itself, which the next read overwrites.
        const std::vector<uint8_t> report = report_;
        try {
            vl::Synchronize([this, &report] {
                if (!terminated_) onReport_(report);
            });
        } catch (...) {
            OutputDebugStringA("VLDevice: HID report handling failed\n");
        }
    }
    try {
        device_.CloseReadHandle();
    } catch (...) {
    }
    ended_ = true;
    // Workers end only when their owner stops them (see WorkerThread.h).
    WaitForSingleObject(stop_, INFINITE);
}

}  // namespace vl::dev
