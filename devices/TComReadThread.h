// The read thread of the raw-serial Grundig microphone: reads the port in
// the thread (up to 80 bytes, at most 10 ms per read by the port's
// time-outs) and hands every byte read, in order, to the host thread.
#pragma once

#include "devices/TCommApi.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace vl::dev {

class TComReadThread {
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
    ~TComReadThread();
    TComReadThread(const TComReadThread&) = delete;
    TComReadThread& operator=(const TComReadThread&) = delete;

    // Ends the thread and waits for it while running the host's synchronize
    // requests and messages; a read handed over but not yet handled is
    // dropped. False when it did not end in time.
    bool Stop(DWORD timeoutMs = 10000);

    DWORD ThreadId() const { return threadId_; }
    HANDLE ThreadHandle() const { return thread_; }
    // True once the thread has left its loop (stopped, or given up after
    // failures: it then waits for Stop without using the CPU).
    bool Ended() const { return ended_.load(); }

private:
    static DWORD WINAPI ThreadProc(void* self);
    void Execute();

    TCommApi& api_;
    HANDLE port_;
    TBytesHandler onBytes_;
    HANDLE stop_ = nullptr;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> ended_{false};
};

}  // namespace vl::dev
