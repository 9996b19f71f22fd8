#include "devices/TComReadThread.h"

#include "devices/WorkerThread.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <cstdio>

namespace vl::dev {

TComReadThread::TComReadThread(TCommApi& api, HANDLE port, TBytesHandler onBytes)
    : api_(api), port_(port), onBytes_(std::move(onBytes)) {
    StartWorker();
}

TComReadThread::~TComReadThread() { Stop(); }

void TComReadThread::Execute() {
    int failures = 0;
    uint8_t buf[kReadSize];
    while (!terminated_) {
        DWORD got = 0;
        if (!api_.Read(port_, buf, kReadSize, got, false)) {
            // A port that fails (unplugged adapter) must not spin the CPU.
            DWORD err = GetLastError();
            ++failures;
            char line[96];
            std::snprintf(line, sizeof line, "VLDevice: microphone read failed (win error code: %lu)%s\n", err,
                          failures >= kMaxReadFailures ? ", giving up" : "");
            OutputDebugStringA(line);
            if (failures >= kMaxReadFailures) break;
            if (WaitForSingleObject(stop_, kFirstBackoffMs << (failures - 1)) == WAIT_OBJECT_0) break;
            continue;
        }
        failures = 0;
        if (got > 0) {
            std::vector<uint8_t> bytes(buf, buf + got);
            try {
                vl::Synchronize([this, &bytes] {
                    if (!terminated_) onBytes_(bytes);
                });
            } catch (...) {
                OutputDebugStringA("VLDevice: microphone byte handling failed\n");
            }
        }
        if (WaitForSingleObject(stop_, kPollMs) == WAIT_OBJECT_0) break;
    }
    ended_ = true;
    // A thread that gave up stays parked until its owner stops it: workers
    // end only when the host closes the device (see WorkerThread.h).
    WaitForSingleObject(stop_, INFINITE);
}

}  // namespace vl::dev
