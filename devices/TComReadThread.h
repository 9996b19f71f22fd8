// The read thread of the raw-serial Grundig microphone: reads the port in
// the thread (up to 80 bytes, at most 10 ms per read by the port's
// time-outs) and hands every byte read, in order, to the host thread.
#pragma once

#include "devices/TCommApi.h"

#include "devices/WorkerThread.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace vl::dev {

class TComReadThread : public TStoppableWorker {
public:
    using TBytesHandler = std::function<void(const std::vector<uint8_t>& bytes)>;

    static constexpr DWORD kReadSize = 80;
    static constexpr DWORD kPollMs = 1;
    // A failing read is reported and retried after a pause that grows with
    // each failure in a row; after this many in a row the thread gives up.
    static constexpr int kMaxReadFailures = 5;
    static constexpr DWORD kFirstBackoffMs = 20;

    // onBytes runs on the host thread (through the synchronize helper).
    TComReadThread(TCommApi& api, HANDLE port, TBytesHandler onBytes);
    ~TComReadThread() override;


    // True once the thread has left its loop (stopped, or given up after
    // failures: it then waits for Stop without using the CPU).
    bool Ended() const { return ended_.load(); }

private:
    void Execute() override;

    TCommApi& api_;
    HANDLE port_;
    TBytesHandler onBytes_;
    std::atomic<bool> ended_{false};
};

}  // namespace vl::dev
