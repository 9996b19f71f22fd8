// One wave-output and one wave-input device of the multimedia services.
//
// Each device object owns a ring of 2 to 4 buffers and a callback thread
// (TWaveOutThread, TWaveInThread) that receives the device's buffer-done
// messages and hands each one to the user-interface thread through the
// library's synchronize helper, so the device object and its owner are
// touched only by that thread. The host's message loop must run for buffers
// to be refilled. Create, use and free device objects on the thread that owns
// the synchronize helper.
//
// The owner (the player, the beep player) supplies the sound:
//
//   TFillBuffer(buffer, length, spooling, endPositionMs) -> bool
//     Called for every output buffer, also from buffer-done. On entry length
//     is the buffer's capacity (BufferSize()); the owner writes at most that
//     many bytes and sets length to the bytes written, spooling to true while
//     the buffer holds a spooling snippet, and endPositionMs to the stream
//     position (ms) at which the buffer ends. Returns false when there is no
//     more sound (length is then taken as 0 and the ring drains).
//
//   TTakeBuffer(buffer, length) -> bool
//     Called for every recorded input buffer with length = bytes recorded;
//     the owner may lower length. Returns false to stop the buffer being queued
//     again. Inside it the owner decides whether the buffer counts as recorded
//     time with TAudioIn::SetWriteEnabled.
//
// Both callbacks may store a level for the buffer with SetFillLevel; Level()
// then follows the buffer the device is at (query 2 reads it).
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vl {

using TFillBuffer = std::function<bool(char* buffer, uint32_t& length, bool& spooling, uint32_t& endPositionMs)>;
using TTakeBuffer = std::function<bool(char* buffer, uint32_t& length)>;

// The device-open call, a seam so tests can script busy devices. handle is a
// HWAVEOUT or HWAVEIN; callbackThread receives the device's thread messages.
using TWaveOpener =
    std::function<MMRESULT(UINT device, const WAVEFORMATEX& format, DWORD callbackThread, HANDLE& handle)>;

// Device lists for the queries: every product name followed by 0x01 in device
// order (stopping at the first device whose capabilities cannot be read), then
// "Primärer Soundaufnahmetreiber" (input) or "Primärer Soundtreiber" (output)
// followed by 0x01. Empty without devices.
std::string WaveInDeviceList();
std::string WaveOutDeviceList();

// The platform's text for a wave result code (at most 256 bytes).
std::string WaveOutErrorText(MMRESULT code);
std::string WaveInErrorText(MMRESULT code);

class TAudioIO;

// When an input device counts as failed although it reports nothing: while
// it runs (active and not paused) its buffers come back one after another; a
// device whose buffers stop coming back for kLimitMs has gone (a microphone
// pulled, a sound server's source removed). A microphone that is present but
// silent still returns its buffers, and so does one under voice activation
// whose buffers are not written: neither is a failure. Times are milliseconds
// of one clock (GetTickCount); Check is called regularly, about every 100 ms.
class TInputWatchdog {
public:
    static constexpr uint32_t kLimitMs = 2000;
    // A check this long after the one before means the thread that hands the
    // buffers on was held up itself: the device gets the whole time again.
    static constexpr uint32_t kHeldMs = 1000;

    // The input starts or resumes: its buffers are awaited from now on,
    // whatever an earlier take of the device did.
    void Started(uint32_t now) {
        last_ = lastCheck_ = now;
        wasRunning_ = true;
    }
    void BufferReturned(uint32_t now) { last_ = now; }
    // True when the device failed: running since the last check, and no
    // buffer back for the limit.
    bool Check(uint32_t now, bool running) {
        const bool held = now - lastCheck_ > kHeldMs;
        lastCheck_ = now;
        if (!running || !wasRunning_ || held) {
            wasRunning_ = running;
            last_ = now;
            return false;
        }
        return now - last_ >= kLimitMs;
    }

private:
    uint32_t last_ = 0;
    uint32_t lastCheck_ = 0;
    bool wasRunning_ = false;
};

// Forwards the device's buffer-done messages (doneMessage) to the device
// object on the synchronize helper's thread; wakeMessage only wakes it to end.
class TWaveCallbackThread {
public:
    TWaveCallbackThread(TAudioIO& device, UINT doneMessage, UINT wakeMessage);
    // Ends the thread and waits for it, running synchronize requests meanwhile
    // (it may be waiting for us in one). Safe inside DllMain.
    ~TWaveCallbackThread();
    TWaveCallbackThread(const TWaveCallbackThread&) = delete;
    TWaveCallbackThread& operator=(const TWaveCallbackThread&) = delete;

    DWORD ThreadId() const { return threadId_; }

private:
    static DWORD WINAPI Main(void* self);
    void Execute();

    TAudioIO& device_;
    UINT doneMessage_;
    UINT wakeMessage_;
    std::atomic<bool> terminated_{false};
    HANDLE ready_ = nullptr;
    HANDLE done_ = nullptr;  // set as the thread's last act
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;
};

// MM_WOM_DONE / MM_WOM_CLOSE.
class TWaveOutThread : public TWaveCallbackThread {
public:
    static constexpr UINT kDone = 957;
    static constexpr UINT kWake = 956;
    explicit TWaveOutThread(TAudioIO& device) : TWaveCallbackThread(device, kDone, kWake) {}
};

// MM_WIM_DATA / MM_WIM_CLOSE.
class TWaveInThread : public TWaveCallbackThread {
public:
    static constexpr UINT kDone = 960;
    static constexpr UINT kWake = 959;
    explicit TWaveInThread(TAudioIO& device) : TWaveCallbackThread(device, kDone, kWake) {}
};

class TAudioIO {
public:
    static constexpr int kMaxBuffers = 4;
    static constexpr uint32_t kMinBufferSize = 512;
    static constexpr int kOpenTries = 20;
    static constexpr DWORD kRetryPauseMs = 50;

    virtual ~TAudioIO();
    TAudioIO(const TAudioIO&) = delete;
    TAudioIO& operator=(const TAudioIO&) = delete;

    // Active and running false, stopping true.
    virtual void StopAtOnce();

    // Format and ring. Each setter recomputes block align, average bytes and
    // the buffer size (requested rounded down to a whole number of blocks).
    // Change them only while the device is stopped.
    void SetBufferSize(uint32_t requested);  // below 512 becomes 512
    void SetBufferCount(int count);          // clamped to 2..4
    void SetStereo(bool stereo);
    void SetBits(int bits);  // <=8 -> 8, 9..16 -> 16, above -> 24
    void SetSamplesPerSec(uint32_t rate);
    void SetDeviceNumber(int device) { device_ = device; }  // -1: wave mapper

    uint32_t RequestedBufferSize() const { return requested_; }
    uint32_t BufferSize() const { return bufferSize_; }
    int BufferCount() const { return bufferCount_; }
    const WAVEFORMATEX& Format() const { return format_; }
    int DeviceNumber() const { return device_; }

    bool Active() const { return active_; }
    bool Running() const { return running_; }
    bool Stopping() const { return stopping_; }
    bool Paused() const { return paused_; }
    bool Opened() const { return opened_; }
    int Queued() const { return queued_; }
    const std::string& ErrorText() const { return errorText_; }

    // Level of the buffer being filled or taken (called from the callbacks).
    void SetFillLevel(int32_t level) { levels_[fillIndex_] = level; }
    int32_t Level() const { return currentLevel_; }
    int FillIndex() const { return fillIndex_; }

    // Replaces the device-open call (tests); null restores the platform's.
    void SetOpener(TWaveOpener opener);

    // A buffer-done message of the callback thread, on the helper's thread.
    // Stale messages (an earlier device handle, a header not done) are dropped.
    void HandleBufferDone(HANDLE device, WAVEHDR* header);

protected:
    explicit TAudioIO(bool input);

    // Opens the device (opened and the handle set), with the retry policy:
    // the stored device up to 20 times 50 ms apart, then device 0, then the
    // wave mapper. False with the error text set when all fail.
    bool OpenDevice(DWORD callbackThread);
    // Resets and closes (up to 20 more tries); active false, handle cleared.
    void CloseDevice();
    // Waits for returned buffers until none is queued (at most 2 x count rounds).
    void DrainQueued();
    void UnprepareAll();

    virtual void BufferDone(WAVEHDR* header) = 0;
    virtual MMRESULT Reset() = 0;
    virtual MMRESULT Close() = 0;
    virtual MMRESULT Prepare(WAVEHDR* header) = 0;
    virtual MMRESULT Unprepare(WAVEHDR* header) = 0;
    virtual std::string ErrorTextOf(MMRESULT code) const = 0;
    virtual MMRESULT PlatformOpen(UINT device, const WAVEFORMATEX& format, DWORD thread, HANDLE& handle) = 0;
    // Names used in the retry error text ("WaveOutOpen" / "WaveInOpen").
    virtual const char* OpenName() const = 0;
    virtual void DebugText(const std::string& text) {}

    int IndexOf(const WAVEHDR* header) const;
    void SetupHeader(int index, uint32_t length);

    bool input_;
    uint32_t requested_ = 8192;
    uint32_t bufferSize_ = 8192;
    int bufferCount_ = 4;
    bool paused_ = false;
    WAVEFORMATEX format_{};
    int device_ = -1;
    HGLOBAL headerMemory_ = nullptr;
    WAVEHDR* headers_ = nullptr;
    std::array<HGLOBAL, kMaxBuffers> bufferMemory_{};
    std::array<char*, kMaxBuffers> buffers_{};
    int nextIndex_ = 0;
    int queued_ = 0;
    bool active_ = false;
    bool running_ = false;
    bool stopping_ = false;
    bool opened_ = false;
    HANDLE handle_ = nullptr;
    std::string errorText_;
    std::array<int32_t, kMaxBuffers> levels_{};
    int32_t currentLevel_ = 0;
    int fillIndex_ = 0;
    TWaveOpener opener_;

private:
    void Recompute();
    void AllocateBuffers();
    void FreeBuffers();
};

class TAudioOut : public TAudioIO {
public:
    TAudioOut();
    ~TAudioOut() override;

    void SetOnFill(TFillBuffer fill) { onFill_ = std::move(fill); }

    void StopAtOnce() override;
    // Opens the device and fills the ring. False with the error text set;
    // NoFilledBuffer() tells a sound that was empty from the start.
    virtual bool Setup();
    // Stops playing, returns the buffers and closes the device.
    virtual void Stop();
    virtual void CloseOut();
    // Fills buffer index; false when not running or the owner has no more sound.
    virtual bool FillBuffer(int index);
    // Set-up, then queues the filled buffers and runs the wave timer.
    virtual bool Start();

    void Pause(bool paused);
    // Resets the device (all buffers come back) and runs the buffer-done
    // handling: each returned buffer is filled again and queued.
    void Flush();
    bool QueueNextBuffer();

    bool NoFilledBuffer() const { return noFilledBuffer_; }
    HWAVEOUT Handle() const { return static_cast<HWAVEOUT>(handle_); }
    DWORD ThreadId() const { return thread_->ThreadId(); }

protected:
    void BufferDone(WAVEHDR* header) override;
    MMRESULT Reset() override;
    MMRESULT Close() override;
    MMRESULT Prepare(WAVEHDR* header) override;
    MMRESULT Unprepare(WAVEHDR* header) override;
    std::string ErrorTextOf(MMRESULT code) const override { return WaveOutErrorText(code); }
    MMRESULT PlatformOpen(UINT device, const WAVEFORMATEX& format, DWORD thread, HANDLE& handle) override;
    const char* OpenName() const override { return "WaveOutOpen"; }

private:
    void SetWaveTimer(bool enabled);

    TFillBuffer onFill_;
    bool noFilledBuffer_ = false;
    std::unique_ptr<TWaveOutThread> thread_;
};

class TAudioIn : public TAudioIO {
public:
    TAudioIn();
    ~TAudioIn() override;

    void SetOnTake(TTakeBuffer take) { onTake_ = std::move(take); }
    // Set by the owner inside the take callback: the buffer is recorded time.
    void SetWriteEnabled(bool enabled) { writeEnabled_ = enabled; }
    bool WriteEnabled() const { return writeEnabled_; }

    void StopAtOnce() override;
    // Stops the device taking sound at once and queues nothing more, without
    // waiting for the buffers it holds: safe inside the take callback. The
    // device stays open until StopAtOnce or Stop.
    void Halt();
    // Hands length recorded bytes of buffer index to the owner; true when it may be queued again.
    virtual bool ProcessBuffer(int index, uint32_t length);
    virtual void Stop();
    virtual void CloseIn();
    // Set-up, then StartIt.
    virtual bool Start();
    virtual bool Setup();

    bool StartIt();
    bool QueueBuffer();
    void Pause(bool paused);

    // True when the device failed while it ran: an error requeueing a buffer
    // or resuming, or its buffers no longer coming back (TInputWatchdog).
    // Called regularly on the owner's thread with GetTickCount.
    bool Failing(uint32_t now);

    HWAVEIN Handle() const { return static_cast<HWAVEIN>(handle_); }
    DWORD ThreadId() const { return thread_->ThreadId(); }

protected:
    void BufferDone(WAVEHDR* header) override;
    MMRESULT Reset() override;
    MMRESULT Close() override;
    MMRESULT Prepare(WAVEHDR* header) override;
    MMRESULT Unprepare(WAVEHDR* header) override;
    std::string ErrorTextOf(MMRESULT code) const override { return WaveInErrorText(code); }
    MMRESULT PlatformOpen(UINT device, const WAVEFORMATEX& format, DWORD thread, HANDLE& handle) override;
    const char* OpenName() const override { return "WaveInOpen"; }
    void DebugText(const std::string& text) override;

private:
    TTakeBuffer onTake_;
    bool writeEnabled_ = false;
    bool failed_ = false;
    TInputWatchdog watchdog_;
    std::unique_ptr<TWaveInThread> thread_;
};

}  // namespace vl
