// Device code 1: the Grundig 536 hand microphone read raw through the
// communications functions. One status byte arrives per change of its slide
// switch and keys; the record key's hold time chooses record (at most
// 1000 ms) or insert/overwrite; the two lamp bytes follow the record and
// insert flags.
#pragma once

#include "devices/TCommApi.h"
#include "devices/TComReadThread.h"
#include "devices/TRecInsTimer.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace vl::dev::G536Raw {

constexpr uint8_t kLampOn = 0x17;
constexpr uint8_t kLampOff = 0x18;
constexpr int32_t kRecordHoldLimitMs = 1000;

class TG536Object {
public:
    TG536Object(TCommApi& api, std::unique_ptr<TRecInsTimer> holdTimer);
    // Shuts down when still running.
    ~TG536Object();
    TG536Object(const TG536Object&) = delete;
    TG536Object& operator=(const TG536Object&) = delete;

    // Opens "\\.\" + port and sets it up (256-byte queues, 1200 baud 8N1,
    // 10 ms read and write time-outs). Raises std::runtime_error with the
    // failing step's text ("Failed to open comport", "Failed to SetupComm", ...).
    void OpenPort(const std::string& port);
    // Starts the read thread.
    void Start();
    // Stops the hold timer and the read thread (joined while the host's
    // messages run), then writes the lamp-off byte and closes the port.
    // False when the read thread did not end, or when called while a byte of
    // this microphone is being handled (the thread waits for that): nothing
    // is stopped or freed then.
    bool Shutdown();

    // Handles one status byte (on the host thread).
    void ProcessByte(uint8_t b);
    void WriteByte(uint8_t b);

    bool RecordFlag() const { return record_; }
    bool InsertFlag() const { return insert_; }
    // Changing a flag writes the lamp byte: 0x17 when it becomes true, 0x18 when false.
    void SetRecordFlag(bool on);
    void SetInsertFlag(bool on);
    TRecInsTimer& HoldTimer() { return *holdTimer_; }
    // Status bytes handled since the open.
    uint32_t BytesHandled() const { return bytesHandled_; }
    const TComReadThread* ReadThread() const { return readThread_.get(); }

private:
    void Reset();
    void StopHoldTimer();
    void SendThen(const std::string& now, std::string& final, const std::string& next);
    void ToPlay(uint32_t p, std::string& final);
    void ToStop(uint32_t p, std::string& final);
    void AnnounceSelection(int slider, std::string& final);
    void DecideByHoldTime();

    TCommApi& api_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    std::unique_ptr<TRecInsTimer> holdTimer_;
    std::unique_ptr<TComReadThread> readThread_;
    bool record_ = false;
    bool insert_ = false;
    uint32_t bytesHandled_ = 0;
    bool handling_ = false;  // a read is being handled on the host thread
};

// Open and close of device code 1 (results as the dispatcher answers them):
// 0 opened; 1 host window 0 or already open; 2 opening or setting up failed.
// A null holdTimer takes the real 50 ms timer.
int32_t Open(const std::string& port, HWND host, TCommApi& api = Win32CommApi(),
             std::unique_ptr<TRecInsTimer> holdTimer = nullptr);
// 0, or 3 when closing failed.
int32_t Close();
bool IsOpen();
TG536Object* Current();

// Writes the lamp byte when text is exactly the one-character text 0x17 or
// 0x18 and the microphone is open; anything else is ignored.
void SetMicState(const char* text);

}  // namespace vl::dev::G536Raw
