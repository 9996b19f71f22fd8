/*
 * Answers the TCommApi calls from memory for tests. Calls record what they were given, and a test
 * scripts the port's behaviour. Fail makes a named call fail with a chosen error. Bytes added with
 * AddInput are what Read and ClearCommError drain and count, and PushWait queues the events that
 * WaitCommEvent hands out. One mutex guards the queues, the failure map and the recorded settings,
 * which are shared between the test thread and a worker blocked in WaitCommEvent.
 */
#include "devices/testing/FakeCommApi.h"

namespace vl::dev::testing {

TFakeCommApi::TFakeCommApi() {
    waitsReady_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    state_.DCBlength = sizeof state_;
}

TFakeCommApi::~TFakeCommApi() { CloseHandle(waitsReady_); }

// err 0 removes the entry, so that call succeeds again.
void TFakeCommApi::Fail(const std::string& call, DWORD err) {
    std::lock_guard<std::mutex> g(lock_);
    if (err)
        failures_[call] = err;
    else
        failures_.erase(call);
}

// call must match the literal each method passes, such as "Open". On a hit, the stored error
// becomes the last error, as a failing Win32 call would leave it.
bool TFakeCommApi::Failing(const char* call) {
    std::lock_guard<std::mutex> g(lock_);
    auto it = failures_.find(call);
    if (it == failures_.end()) return false;
    SetLastError(it->second);
    return true;
}

void TFakeCommApi::PushWait(DWORD mask, DWORD modemStatus) {
    std::lock_guard<std::mutex> g(lock_);
    waits_.push_back({mask, modemStatus});
    // waitsReady_ is a manual-reset event. It stays set while waits_ holds items, and
    // WaitCommEvent resets it when the queue empties.
    SetEvent(waitsReady_);
}

void TFakeCommApi::AddInput(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> g(lock_);
    input_.insert(input_.end(), bytes.begin(), bytes.end());
}

void TFakeCommApi::PushReceived(const std::vector<uint8_t>& bytes) {
    AddInput(bytes);
    // Reuses the current modem status, so received bytes leave the lines as they are.
    PushWait(EV_RXCHAR, modemStatus_);
}

std::vector<uint8_t> TFakeCommApi::Written() const {
    std::lock_guard<std::mutex> g(lock_);
    return written_;
}

std::string TFakeCommApi::LastPath() const {
    std::lock_guard<std::mutex> g(lock_);
    return lastPath_;
}

DCB TFakeCommApi::LastState() const {
    std::lock_guard<std::mutex> g(lock_);
    return state_;
}

COMMTIMEOUTS TFakeCommApi::LastTimeouts() const {
    std::lock_guard<std::mutex> g(lock_);
    return timeouts_;
}

size_t TFakeCommApi::PendingWaits() const {
    std::lock_guard<std::mutex> g(lock_);
    return waits_.size();
}

size_t TFakeCommApi::InputPending() const {
    std::lock_guard<std::mutex> g(lock_);
    return input_.size();
}

HANDLE TFakeCommApi::Open(const std::string& path, bool overlapped, bool shared) {
    {
        std::lock_guard<std::mutex> g(lock_);
        lastPath_ = path;
    }
    // The path is recorded even when Open is made to fail.
    if (Failing("Open")) return INVALID_HANDLE_VALUE;
    overlapped_ = overlapped;
    ++opens_;
    return FakeHandle();
}

BOOL TFakeCommApi::Close(HANDLE h) {
    ++closes_;
    return TRUE;
}

BOOL TFakeCommApi::SetupComm(HANDLE h, DWORD inQueue, DWORD outQueue) {
    if (Failing("SetupComm")) return FALSE;
    inQueue_ = inQueue;
    return TRUE;
}

BOOL TFakeCommApi::GetCommState(HANDLE h, DCB& dcb) {
    if (Failing("GetCommState")) return FALSE;
    std::lock_guard<std::mutex> g(lock_);
    dcb = state_;
    return TRUE;
}

BOOL TFakeCommApi::SetCommState(HANDLE h, const DCB& dcb) {
    if (Failing("SetCommState")) return FALSE;
    std::lock_guard<std::mutex> g(lock_);
    state_ = dcb;
    return TRUE;
}

BOOL TFakeCommApi::SetCommTimeouts(HANDLE h, const COMMTIMEOUTS& t) {
    if (Failing("SetCommTimeouts")) return FALSE;
    std::lock_guard<std::mutex> g(lock_);
    timeouts_ = t;
    return TRUE;
}

BOOL TFakeCommApi::SetCommMask(HANDLE h, DWORD mask) {
    // No failure hook. The mask filters the queued events that WaitCommEvent reports.
    mask_ = mask;
    return TRUE;
}

BOOL TFakeCommApi::PurgeComm(HANDLE h, DWORD flags) {
    if (Failing("PurgeComm")) return FALSE;
    return TRUE;
}

BOOL TFakeCommApi::ClearCommError(HANDLE h, DWORD& errors, COMSTAT& stat) {
    if (Failing("ClearCommError")) return FALSE;
    std::lock_guard<std::mutex> g(lock_);
    errors = 0;
    stat = COMSTAT{};
    // cbInQue counts the added bytes Read has not yet taken.
    stat.cbInQue = static_cast<DWORD>(input_.size());
    return TRUE;
}

BOOL TFakeCommApi::GetCommModemStatus(HANDLE h, DWORD& status) {
    if (Failing("GetCommModemStatus")) return FALSE;
    status = modemStatus_;
    return TRUE;
}

BOOL TFakeCommApi::EscapeCommFunction(HANDLE h, DWORD func) { return !Failing("EscapeCommFunction"); }

TCommApi::TWait TFakeCommApi::WaitCommEvent(HANDLE h, HANDLE stop, DWORD& mask) {
    ++waitCalls_;
    if (Failing("WaitCommEvent")) return TWait::Failed;
    HANDLE both[2] = {stop, waitsReady_};
    for (;;) {
        DWORD w = WaitForMultipleObjects(2, both, FALSE, INFINITE);
        // stop comes first, so it wins over a queued event signalled at the same moment.
        if (w == WAIT_OBJECT_0) return TWait::Stopped;
        std::lock_guard<std::mutex> g(lock_);
        // The event can be set with the queue already empty, so it is reset and the wait starts
        // again.
        if (waits_.empty()) {
            ResetEvent(waitsReady_);
            continue;
        }
        TWaitItem item = waits_.front();
        waits_.pop_front();
        if (waits_.empty()) ResetEvent(waitsReady_);
        // The item's status becomes the one GetCommModemStatus reports from now on.
        modemStatus_ = item.modemStatus;
        // Only events enabled through SetCommMask reach the caller. For example, a queued
        // EV_RXCHAR with mask_ 0 gives mask 0 but still returns Event.
        mask = item.mask & mask_;
        return TWait::Event;
    }
}

BOOL TFakeCommApi::Read(HANDLE h, void* buf, DWORD count, DWORD& done, bool overlapped) {
    done = 0;
    if (Failing("Read")) return FALSE;
    std::lock_guard<std::mutex> g(lock_);
    auto* out = static_cast<uint8_t*>(buf);
    // Takes at most count bytes in queue order and never blocks. An empty queue gives done 0 and
    // TRUE.
    while (done < count && !input_.empty()) {
        out[done++] = input_.front();
        input_.pop_front();
    }
    return TRUE;
}

BOOL TFakeCommApi::Write(HANDLE h, const void* buf, DWORD count, DWORD& done, bool overlapped) {
    done = 0;
    if (Failing("Write")) return FALSE;
    std::lock_guard<std::mutex> g(lock_);
    auto* in = static_cast<const uint8_t*>(buf);
    // Every byte is accepted at once and appended for Written to return.
    written_.insert(written_.end(), in, in + count);
    done = count;
    return TRUE;
}

}  // namespace vl::dev::testing
