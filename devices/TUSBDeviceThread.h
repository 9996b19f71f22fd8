// The read thread of one HID device: reads input reports one after another
// and hands each to the host thread. A read that fails is retried (when the
// module asks for it) after a pause that grows with each failure in a row;
// a thread that stops reading waits, without using the CPU, until its
// owner stops it.
#pragma once

#include "devices/HidControllerClass.h"

#include "devices/WorkerThread.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace vl::dev {

class TUSBDeviceThread : public TStoppableWorker {
public:
    using TReportHandler = std::function<void(const std::vector<uint8_t>& report)>;

    static constexpr int kMaxReadFailures = 5;
    static constexpr DWORD kFirstBackoffMs = 20;

    // onReport runs on the host thread (through the synchronize helper).
    // retryOnFailure: a failed read is tried again (up to kMaxReadFailures
    // in a row) instead of ending the reading.
    TUSBDeviceThread(TJvHidDevice& device, size_t index, TReportHandler onReport, bool retryOnFailure);
    ~TUSBDeviceThread() override;


    TJvHidDevice& Device() const { return device_; }
    size_t Index() const { return index_; }
    // True once the thread has left its read loop.
    bool Ended() const { return ended_.load(); }
    // Reads started so far (a failing device must not spin).
    int ReadsStarted() const { return reads_.load(); }

private:
    void Execute() override;

    TJvHidDevice& device_;
    size_t index_;
    TReportHandler onReport_;
    bool retry_;
    std::vector<uint8_t> report_;
    std::atomic<bool> ended_{false};
    std::atomic<int> reads_{0};
};

}  // namespace vl::dev
