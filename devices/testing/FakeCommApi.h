// A scripted serial port standing in for the platform's communications
// functions: tests set the modem lines, queue the event masks one wait of
// the event thread reports (a batch), feed received bytes and make chosen
// calls fail.
#pragma once

#include "devices/TCommApi.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vl::dev::testing {

class TFakeCommApi : public TCommApi {
public:
    TFakeCommApi();
    ~TFakeCommApi() override;

    // Script.
    // The calls named ("Open", "SetupComm", "GetCommState", "SetCommState",
    // "SetCommTimeouts", "WaitCommEvent", "Read", "GetCommModemStatus", ...)
    // fail with err from now on; err 0 lets them succeed again.
    void Fail(const std::string& call, DWORD err);
    // One wait of the event thread reports mask; the modem lines read
    // during its dispatch are modemStatus.
    void PushWait(DWORD mask, DWORD modemStatus);
    // Bytes arrive: they join the input queue and one wait reports EV_RXCHAR.
    void PushReceived(const std::vector<uint8_t>& bytes);
    // Bytes arrive without an event (for readers that poll).
    void AddInput(const std::vector<uint8_t>& bytes);

    // What happened.
    std::vector<uint8_t> Written() const;
    int OpenCount() const { return opens_; }
    int CloseCount() const { return closes_; }
    bool PortOpen() const { return opens_ > closes_; }
    int WaitCalls() const { return waitCalls_; }
    DWORD Mask() const { return mask_; }
    std::string LastPath() const;
    bool OverlappedOpen() const { return overlapped_; }
    DCB LastState() const;
    COMMTIMEOUTS LastTimeouts() const;
    DWORD InQueueSize() const { return inQueue_; }
    // Waits queued but not yet taken by the event thread.
    size_t PendingWaits() const;
    // Received bytes not yet read.
    size_t InputPending() const;

    HANDLE Open(const std::string& path, bool overlapped, bool shared) override;
    BOOL Close(HANDLE h) override;
    BOOL SetupComm(HANDLE h, DWORD inQueue, DWORD outQueue) override;
    BOOL GetCommState(HANDLE h, DCB& dcb) override;
    BOOL SetCommState(HANDLE h, const DCB& dcb) override;
    BOOL SetCommTimeouts(HANDLE h, const COMMTIMEOUTS& t) override;
    BOOL SetCommMask(HANDLE h, DWORD mask) override;
    BOOL PurgeComm(HANDLE h, DWORD flags) override;
    BOOL ClearCommError(HANDLE h, DWORD& errors, COMSTAT& stat) override;
    BOOL GetCommModemStatus(HANDLE h, DWORD& status) override;
    BOOL EscapeCommFunction(HANDLE h, DWORD func) override;
    TWait WaitCommEvent(HANDLE h, HANDLE stop, DWORD& mask) override;
    BOOL Read(HANDLE h, void* buf, DWORD count, DWORD& done, bool overlapped) override;
    BOOL Write(HANDLE h, const void* buf, DWORD count, DWORD& done, bool overlapped) override;

    static HANDLE FakeHandle() { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5EA1)); }

private:
    struct TWaitItem {
        DWORD mask;
        DWORD modemStatus;
    };
    // True (with the error set) when call is scripted to fail.
    bool Failing(const char* call);

    mutable std::mutex lock_;
    std::map<std::string, DWORD> failures_;
    std::deque<TWaitItem> waits_;
    HANDLE waitsReady_;  // set while waits_ is not empty
    std::deque<uint8_t> input_;
    std::vector<uint8_t> written_;
    std::string lastPath_;
    DCB state_{};
    COMMTIMEOUTS timeouts_{};
    std::atomic<int> opens_{0}, closes_{0}, waitCalls_{0};
    std::atomic<DWORD> mask_{0}, modemStatus_{0}, inQueue_{0};
    std::atomic<bool> overlapped_{false};
};

}  // namespace vl::dev::testing
