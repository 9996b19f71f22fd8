/*
 * Implements the serial-port calls of TCommApi directly on the Win32 communications functions, and
 * Win32CommApi hands out one shared instance. Reads and writes go through Transfer. Transfer
 * either lets the function block on its own, or gives it a fresh OVERLAPPED with a manual-reset
 * event and, through Complete, waits until a pending transfer ends. WaitCommEvent waits on the
 * port's event and a caller's stop event together, and cancels the pending wait when stop wins.
 * Each overlapped path restores the operation's last error after closing its event.
 */
#include "devices/TCommApi.h"

namespace vl::dev {

namespace {

// Waits for an overlapped operation started on h; a pending one is waited
// for in full.
BOOL Complete(HANDLE h, BOOL started, OVERLAPPED& ov, DWORD& done) {
    // Started and already finished: the result is only collected, with no waiting.
    if (started) return GetOverlappedResult(h, &ov, &done, FALSE);
    // Any failure other than pending means nothing was queued, so there is nothing to wait for,
    // and the last error still holds the cause.
    if (GetLastError() != ERROR_IO_PENDING) return FALSE;
    return GetOverlappedResult(h, &ov, &done, TRUE);
}

// One read or write, started by start with an OVERLAPPED of its own (or
// none on a handle opened without), waited for to its end; the transfer's
// error survives closing the event.
template <class Start>
BOOL Transfer(HANDLE h, DWORD& done, bool overlapped, Start start) {
    // A failure leaves done at 0. For an overlapped transfer the count comes from
    // GetOverlappedResult.
    done = 0;
    // A handle opened without FILE_FLAG_OVERLAPPED gets a null OVERLAPPED, and the call blocks by
    // itself.
    if (!overlapped) return start(nullptr);
    OVERLAPPED ov{};
    ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // start runs before Complete reads GetLastError, so the pending status Complete tests is the
    // one start left behind.
    BOOL ok = Complete(h, start(&ov), ov, done);
    // Saved before CloseHandle, which may overwrite it.
    DWORD err = GetLastError();
    CloseHandle(ov.hEvent);
    SetLastError(err);
    return ok;
}

class TWin32CommApi final : public TCommApi {
public:
    // shared false opens the port exclusively. overlapped decides whether Read and Write take the
    // OVERLAPPED path, so callers pass the same flag there.
    HANDLE Open(const std::string& path, bool overlapped, bool shared) override {
        return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                           shared ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0, nullptr, OPEN_EXISTING,
                           overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    }
    BOOL Close(HANDLE h) override { return CloseHandle(h); }
    BOOL SetupComm(HANDLE h, DWORD in, DWORD out) override { return ::SetupComm(h, in, out); }
    BOOL GetCommState(HANDLE h, DCB& dcb) override {
        // GetCommState needs DCBlength set to the structure's size before the call.
        dcb.DCBlength = sizeof dcb;
        return ::GetCommState(h, &dcb);
    }
    BOOL SetCommState(HANDLE h, const DCB& dcb) override {
        // The Win32 functions take non-const pointers, so a local copy is handed over.
        DCB copy = dcb;
        return ::SetCommState(h, &copy);
    }
    BOOL SetCommTimeouts(HANDLE h, const COMMTIMEOUTS& t) override {
        COMMTIMEOUTS copy = t;
        return ::SetCommTimeouts(h, &copy);
    }
    BOOL SetCommMask(HANDLE h, DWORD mask) override { return ::SetCommMask(h, mask); }
    BOOL PurgeComm(HANDLE h, DWORD flags) override { return ::PurgeComm(h, flags); }
    BOOL ClearCommError(HANDLE h, DWORD& errors, COMSTAT& stat) override {
        return ::ClearCommError(h, &errors, &stat);
    }
    BOOL GetCommModemStatus(HANDLE h, DWORD& status) override { return ::GetCommModemStatus(h, &status); }
    BOOL EscapeCommFunction(HANDLE h, DWORD func) override { return ::EscapeCommFunction(h, func); }

    // Returns Event with mask filled, Stopped when stop was signalled first, and Failed otherwise.
    TWait WaitCommEvent(HANDLE h, HANDLE stop, DWORD& mask) override {
        OVERLAPPED ov{};
        ov.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        if (!ov.hEvent) return TWait::Failed;
        mask = 0;
        TWait result = TWait::Failed;
        DWORD done = 0;
        if (::WaitCommEvent(h, &mask, &ov)) {
            result = TWait::Event;
        } else if (GetLastError() == ERROR_IO_PENDING) {
            HANDLE both[2] = {stop, ov.hEvent};
            // stop is first in the list, so when both are signalled at once the wait reports stop.
            DWORD w = WaitForMultipleObjects(2, both, FALSE, INFINITE);
            if (w == WAIT_OBJECT_0 + 1) {
                result = GetOverlappedResult(h, &ov, &done, FALSE) ? TWait::Event : TWait::Failed;
            } else {
                // Stopped (or the wait broke): the pending wait must end
                // before ov leaves scope.
                CancelIo(h);
                GetOverlappedResult(h, &ov, &done, TRUE);
                // Only index 0 means stop. A broken wait counts as a failure.
                result = w == WAIT_OBJECT_0 ? TWait::Stopped : TWait::Failed;
            }
        }
        DWORD err = GetLastError();
        CloseHandle(ov.hEvent);
        SetLastError(err);
        return result;
    }

    BOOL Read(HANDLE h, void* buf, DWORD count, DWORD& done, bool overlapped) override {
        return Transfer(h, done, overlapped, [&](OVERLAPPED* ov) { return ReadFile(h, buf, count, &done, ov); });
    }

    BOOL Write(HANDLE h, const void* buf, DWORD count, DWORD& done, bool overlapped) override {
        return Transfer(h, done, overlapped, [&](OVERLAPPED* ov) { return WriteFile(h, buf, count, &done, ov); });
    }
};

}  // namespace

// Function-local static: built on the first call and shared by every later caller.
TCommApi& Win32CommApi() {
    static TWin32CommApi api;
    return api;
}

}  // namespace vl::dev
