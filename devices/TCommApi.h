// The seam between the serial code and the platform's communications
// functions. The library uses Win32CommApi(); tests stand a scripted port in
// its place (modem lines, event masks, received bytes, failures).
#pragma once

#include <windows.h>

#include <string>

namespace vl::dev {

class TCommApi {
public:
    virtual ~TCommApi() = default;

    // Opens path ("\\.\COM1") for reading and writing, existing only.
    // INVALID_HANDLE_VALUE on failure, with the reason in GetLastError().
    virtual HANDLE Open(const std::string& path, bool overlapped, bool shared) = 0;
    virtual BOOL Close(HANDLE h) = 0;

    virtual BOOL SetupComm(HANDLE h, DWORD inQueue, DWORD outQueue) = 0;
    virtual BOOL GetCommState(HANDLE h, DCB& dcb) = 0;
    virtual BOOL SetCommState(HANDLE h, const DCB& dcb) = 0;
    virtual BOOL SetCommTimeouts(HANDLE h, const COMMTIMEOUTS& t) = 0;
    virtual BOOL SetCommMask(HANDLE h, DWORD mask) = 0;
    virtual BOOL PurgeComm(HANDLE h, DWORD flags) = 0;
    virtual BOOL ClearCommError(HANDLE h, DWORD& errors, COMSTAT& stat) = 0;
    virtual BOOL GetCommModemStatus(HANDLE h, DWORD& status) = 0;
    virtual BOOL EscapeCommFunction(HANDLE h, DWORD func) = 0;

    enum class TWait { Event, Stopped, Failed };
    // Waits for an event of the port's mask (overlapped) or for stop to be
    // set, whichever comes first. Event: mask holds what happened. Failed:
    // GetLastError() tells why.
    virtual TWait WaitCommEvent(HANDLE h, HANDLE stop, DWORD& mask) = 0;

    // Reads or writes and waits for completion (overlapped handles included).
    virtual BOOL Read(HANDLE h, void* buf, DWORD count, DWORD& done, bool overlapped) = 0;
    virtual BOOL Write(HANDLE h, const void* buf, DWORD count, DWORD& done, bool overlapped) = 0;
};

// The platform's communications functions.
TCommApi& Win32CommApi();

}  // namespace vl::dev
