/*
 * Recording and playback through the Windows wave API, each device running a ring of buffers.
 * TAudioIO holds the PCM format and kMaxBuffers global-memory buffers with their headers, and
 * opens a device with retries and fallbacks. A TWaveCallbackThread receives the device's done
 * messages and hands each buffer to HandleBufferDone through Synchronize, so the ring logic runs
 * on whichever thread runs CheckSynchronize. TAudioOut fills buffers from onFill_, queues them and
 * refills each one as it returns, moving the kernel clock as it goes; TAudioIn queues empty
 * buffers, passes the recorded bytes to onTake_ and queues them again. Calls go Setup then Start,
 * with Pause and Flush in between and Stop at the end; the flags opened_, active_, running_,
 * stopping_ and paused_ steer each step.
 */
#include "soundkernel/AudioIO.h"

#include <cstring>
#include <stdexcept>

#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/uDebugTap.h"
#include "soundkernel/uKernelState.h"
#include "soundkernel/uWaveTimer.h"

namespace vl {

// ---------------------------------------------------------------------------
// Device lists and error texts

namespace {

// Joins the device names, each followed by '\x01', and appends the primary entry the same way. For
// devices A and B the result is A, B, then the primary, each with its separator. No devices gives
// an empty string, and a failing caps query ends the list early.
template <class Caps, class GetCaps>
std::string DeviceList(UINT count, GetCaps getCaps, const char* primary) {
    if (count == 0) return {};
    std::string list;
    for (UINT i = 0; i < count; ++i) {
        Caps caps{};
        if (getCaps(i, &caps) != MMSYSERR_NOERROR) break;
        // strnlen stops at the array's end even if the name has no terminator.
        list.append(caps.szPname, strnlen(caps.szPname, sizeof(caps.szPname)));
        list.push_back('\x01');
    }
    list.append(primary);
    list.push_back('\x01');
    return list;
}

std::string ErrorText(MMRESULT code, MMRESULT(WINAPI* get)(MMRESULT, LPSTR, UINT)) {
    char text[256] = {};
    // If the platform has no text for the code, the number itself is reported.
    if (get(code, text, sizeof(text)) != MMSYSERR_NOERROR) return "Wave device error " + std::to_string(code);
    return text;
}

// Waits briefly for input and runs synchronize requests and messages.
void PumpAWhile(DWORD ms) {
    // With no handles this only waits up to ms milliseconds, or until input arrives.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
    // Runs pending synchronize requests, so a callback thread blocked in Synchronize can go on.
    CheckSynchronize();
    PumpMessages();
}

}  // namespace

// The input and output lists differ only in their caps call and their primary entry.
std::string WaveInDeviceList() {
    return DeviceList<WAVEINCAPSA>(
        waveInGetNumDevs(), [](UINT i, WAVEINCAPSA* c) { return waveInGetDevCapsA(i, c, sizeof(*c)); },
        "Primärer Soundaufnahmetreiber");
}

std::string WaveOutDeviceList() {
    return DeviceList<WAVEOUTCAPSA>(
        waveOutGetNumDevs(), [](UINT i, WAVEOUTCAPSA* c) { return waveOutGetDevCapsA(i, c, sizeof(*c)); },
        "Primärer Soundtreiber");
}

// Both error texts share ErrorText and differ only in the lookup function.
std::string WaveOutErrorText(MMRESULT code) { return ErrorText(code, waveOutGetErrorTextA); }
std::string WaveInErrorText(MMRESULT code) { return ErrorText(code, waveInGetErrorTextA); }

// ---------------------------------------------------------------------------
// Callback threads

TWaveCallbackThread::TWaveCallbackThread(TAudioIO& device, UINT doneMessage, UINT wakeMessage)
    : device_(device), doneMessage_(doneMessage), wakeMessage_(wakeMessage) {
    // Manual-reset events: ready_ is set once the thread has a message queue, and done_ once
    // Execute has returned.
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    done_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!ready_ || !done_) {
        if (ready_) CloseHandle(ready_);
        if (done_) CloseHandle(done_);
        throw std::runtime_error("Wave callback thread: no event");
    }
    // Thread creation is tried up to 20 times, with a pause between tries.
    for (int tries = 0; tries < 20 && !thread_; ++tries) {
        if (tries > 0) Sleep(TAudioIO::kRetryPauseMs);
        thread_ = CreateThread(nullptr, 0, &TWaveCallbackThread::Main, this, 0, &threadId_);
    }
    if (!thread_) {
        CloseHandle(ready_);
        CloseHandle(done_);
        throw std::runtime_error("Wave callback thread not created");
    }
    SetThreadPriority(thread_, THREAD_PRIORITY_HIGHEST);
    // The device posts to the thread from its first message on; the thread
    // must own a message queue before any device is opened for it.
    WaitForSingleObject(ready_, INFINITE);
}

// terminated_ is set first and the wake message makes GetMessageA return. The wait pumps because
// the thread may be inside Synchronize, waiting for this very thread.
TWaveCallbackThread::~TWaveCallbackThread() {
    terminated_ = true;
    PostThreadMessageA(threadId_, wakeMessage_, 0, 0);
    const HANDLE ends[] = {done_, thread_};
    WaitForAnyPumping(ends, 2);
    CloseHandle(thread_);
    CloseHandle(ready_);
    CloseHandle(done_);
}

DWORD WINAPI TWaveCallbackThread::Main(void* self) {
    auto* t = static_cast<TWaveCallbackThread*>(self);
    t->Execute();
    SetEvent(t->done_);
    return 0;
}

void TWaveCallbackThread::Execute() {
    MSG msg;
    // Peeking creates the thread's message queue, so posts made after ready_ is set are not lost.
    PeekMessageA(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    SetEvent(ready_);
    while (!terminated_ && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        // The wake message itself returns from GetMessageA, so the flag is checked again.
        if (terminated_) break;
        if (msg.message != doneMessage_) continue;
        // A thread callback of the wave API carries the device handle in wParam and the header in
        // lParam.
        HANDLE device = reinterpret_cast<HANDLE>(msg.wParam);
        auto* header = reinterpret_cast<WAVEHDR*>(msg.lParam);
        try {
            // The owner's ring code runs on the synchronizing thread, and this thread waits until
            // it is done.
            Synchronize([this, device, header] { device_.HandleBufferDone(device, header); });
        } catch (...) {
            // An error of the owner's callback must not end the ring's thread.
        }
    }
}

// ---------------------------------------------------------------------------
// TAudioIO

TAudioIO::TAudioIO(bool input) : input_(input) {
    // The default format is mono, 16-bit, 11025 Hz PCM; Recompute derives the block sizes from it.
    format_.wFormatTag = WAVE_FORMAT_PCM;
    format_.nChannels = 1;
    format_.nSamplesPerSec = 11025;
    format_.wBitsPerSample = 16;
    format_.cbSize = 0;
    Recompute();
    // The headers share one locked block with a slot for every buffer.
    headerMemory_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, sizeof(WAVEHDR) * kMaxBuffers);
    headers_ = headerMemory_ ? static_cast<WAVEHDR*>(GlobalLock(headerMemory_)) : nullptr;
    if (!headers_) throw std::runtime_error("No memory for wave headers");
    AllocateBuffers();
}

TAudioIO::~TAudioIO() {
    FreeBuffers();
    if (headerMemory_) {
        GlobalUnlock(headerMemory_);
        GlobalFree(headerMemory_);
    }
}

// Only the flags are set here; the subclasses add the device calls.
void TAudioIO::StopAtOnce() {
    active_ = false;
    running_ = false;
    stopping_ = true;
}

// Derives the block size and byte rate. bufferSize_ is requested_ rounded down to whole blocks:
// 1000 bytes at 24-bit stereo (6 bytes per block) gives 996, so it always fits the allocated size.
void TAudioIO::Recompute() {
    format_.nBlockAlign = static_cast<WORD>(format_.wBitsPerSample / 8 * format_.nChannels);
    format_.nAvgBytesPerSec = format_.nBlockAlign * format_.nSamplesPerSec;
    bufferSize_ = format_.nBlockAlign ? requested_ - requested_ % format_.nBlockAlign : requested_;
}

// All kMaxBuffers buffers are allocated whatever bufferCount_ is, so SetBufferCount needs no new
// memory. Any failure frees all of them and throws.
void TAudioIO::AllocateBuffers() {
    for (int i = 0; i < kMaxBuffers; ++i) {
        bufferMemory_[i] = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, requested_);
        buffers_[i] = bufferMemory_[i] ? static_cast<char*>(GlobalLock(bufferMemory_[i])) : nullptr;
        if (!buffers_[i]) {
            FreeBuffers();
            throw std::runtime_error("No memory for wave buffers");
        }
    }
}

void TAudioIO::FreeBuffers() {
    for (int i = 0; i < kMaxBuffers; ++i) {
        if (bufferMemory_[i]) {
            GlobalUnlock(bufferMemory_[i]);
            GlobalFree(bufferMemory_[i]);
        }
        // The pointers are nulled, so a later call frees nothing twice.
        bufferMemory_[i] = nullptr;
        buffers_[i] = nullptr;
    }
}

// Sizes below kMinBufferSize are raised to it; memory is allocated again only when the size
// changes.
void TAudioIO::SetBufferSize(uint32_t requested) {
    if (requested < kMinBufferSize) requested = kMinBufferSize;
    if (requested != requested_) {
        FreeBuffers();
        requested_ = requested;
        AllocateBuffers();
    }
    Recompute();
}

void TAudioIO::SetBufferCount(int count) {
    // The count is clamped to the range from 2 to kMaxBuffers: 1 gives 2.
    bufferCount_ = count < 2 ? 2 : count > kMaxBuffers ? kMaxBuffers : count;
    Recompute();
}

void TAudioIO::SetStereo(bool stereo) {
    format_.nChannels = stereo ? 2 : 1;
    Recompute();
}

void TAudioIO::SetBits(int bits) {
    // The depth is rounded up to 8, 16 or 24: 12 gives 16, and 20 gives 24.
    format_.wBitsPerSample = bits <= 8 ? 8 : bits <= 16 ? 16 : 24;
    Recompute();
}

void TAudioIO::SetSamplesPerSec(uint32_t rate) {
    format_.nSamplesPerSec = rate;
    Recompute();
}

void TAudioIO::SetOpener(TWaveOpener opener) { opener_ = std::move(opener); }

// Returns -1 for a header that is not one of this ring's.
int TAudioIO::IndexOf(const WAVEHDR* header) const {
    for (int i = 0; i < kMaxBuffers; ++i) {
        if (header == &headers_[i]) return i;
    }
    return -1;
}

void TAudioIO::SetupHeader(int index, uint32_t length) {
    WAVEHDR& h = headers_[index];
    h.lpData = buffers_[index];
    h.dwBufferLength = length;
    h.dwBytesRecorded = 0;
    // Clearing the flags drops WHDR_PREPARED, so callers unprepare a header before they set it up.
    h.dwFlags = 0;
    h.dwLoops = 0;
}

// Tries device_ kOpenTries times with a pause, then device 0, then WAVE_MAPPER (-1). device_
// records whichever opened, and handle_ is set only on success. opener_, when set, replaces
// PlatformOpen.
bool TAudioIO::OpenDevice(DWORD callbackThread) {
    auto open = [&](int device) {
        HANDLE h = nullptr;
        UINT id = device < 0 ? WAVE_MAPPER : static_cast<UINT>(device);
        MMRESULT r = opener_ ? opener_(id, format_, callbackThread, h) : PlatformOpen(id, format_, callbackThread, h);
        if (r == MMSYSERR_NOERROR) handle_ = h;
        return r;
    };
    MMRESULT r = open(device_);
    for (int tries = 1; r != MMSYSERR_NOERROR && tries < kOpenTries; ++tries) {
        errorText_ = std::string(OpenName()) + " Try it " + std::to_string(tries);
        DebugText(errorText_);
        Sleep(kRetryPauseMs);
        r = open(device_);
    }
    if (r != MMSYSERR_NOERROR) {
        errorText_ = std::string(OpenName()) + " Try it " + std::to_string(kOpenTries);
        DebugText(errorText_);
        // The chosen device stays busy: fall back to the first device, then
        // to whatever the wave mapper finds.
        r = open(0);
        if (r == MMSYSERR_NOERROR) {
            device_ = 0;
        } else {
            r = open(-1);
            if (r == MMSYSERR_NOERROR) device_ = -1;
        }
    }
    if (r != MMSYSERR_NOERROR) {
        // errorText_ ends up holding the text of the last failed open.
        errorText_ = ErrorTextOf(r);
        return false;
    }
    opened_ = true;
    return true;
}

void TAudioIO::CloseDevice() {
    if (handle_) {
        MMRESULT r = Close();
        // While buffers are still queued the close fails, so it is retried up to 20 times after a
        // reset and a pump.
        for (int tries = 0; r != MMSYSERR_NOERROR && tries < 20; ++tries) {
            Reset();
            PumpAWhile(10);
            r = Close();
        }
    }
    active_ = false;
    handle_ = nullptr;
}

void TAudioIO::DrainQueued() {
    // Each round resets the device and pumps, at most 2 × bufferCount_ rounds while buffers are
    // still out.
    for (int round = 0; queued_ > 0 && round < 2 * bufferCount_; ++round) {
        Reset();
        // The buffers come back through the callback thread, which waits for
        // this thread in a synchronize request for each of them.
        PumpAWhile(50);
    }
    PumpMessages();
}

void TAudioIO::UnprepareAll() {
    for (int i = 0; i < kMaxBuffers; ++i) {
        if (headers_[i].dwFlags & WHDR_PREPARED) Unprepare(&headers_[i]);
    }
}

void TAudioIO::HandleBufferDone(HANDLE device, WAVEHDR* header) {
    // A message of a closed device, or of a buffer the device still holds
    // (queued again after a reset), belongs to no ring we run.
    if (!handle_ || device != handle_ || IndexOf(header) < 0) return;
    // Only a buffer the device has finished with and no longer holds goes on to BufferDone.
    if (!(header->dwFlags & WHDR_DONE) || (header->dwFlags & WHDR_INQUEUE)) return;
    BufferDone(header);
}

// ---------------------------------------------------------------------------
// TAudioOut

TAudioOut::TAudioOut() : TAudioIO(false) { thread_ = std::make_unique<TWaveOutThread>(*this); }

TAudioOut::~TAudioOut() {
    try {
        StopAtOnce();
    } catch (...) {
    }
    // The device is stopped first, then the thread is ended, so no done message still has to reach
    // a ring.
    thread_.reset();
}

MMRESULT TAudioOut::PlatformOpen(UINT device, const WAVEFORMATEX& format, DWORD thread, HANDLE& handle) {
    HWAVEOUT h = nullptr;
    MMRESULT r = waveOutOpen(&h, device, &format, thread, 0, CALLBACK_THREAD);
    handle = h;
    return r;
}

MMRESULT TAudioOut::Reset() { return waveOutReset(Handle()); }
MMRESULT TAudioOut::Close() { return waveOutClose(Handle()); }
MMRESULT TAudioOut::Prepare(WAVEHDR* h) { return waveOutPrepareHeader(Handle(), h, sizeof(WAVEHDR)); }
MMRESULT TAudioOut::Unprepare(WAVEHDR* h) { return waveOutUnprepareHeader(Handle(), h, sizeof(WAVEHDR)); }

void TAudioOut::SetWaveTimer(bool enabled) {
    // While a beep is playing, the kernel's wave timer is left as it is.
    if (!BeepPlaying()) EnableKernelWaveTimer(enabled);
}

void TAudioOut::StopAtOnce() {
    TAudioIO::StopAtOnce();
    Stop();
}

bool TAudioOut::Setup() {
    if (active_) {
        errorText_ = "Wave output device is already active";
        return false;
    }
    nextIndex_ = 0;
    noFilledBuffer_ = false;
    // The device is opened only once; after that, Reset and PumpMessages drop any buffers left
    // from an earlier run.
    if (!opened_ && !OpenDevice(thread_->ThreadId())) return false;
    opened_ = true;
    Reset();
    PumpMessages();
    queued_ = 0;
    running_ = true;
    stopping_ = false;
    active_ = true;
    // The first buffer must receive sound, or the start fails with noFilledBuffer_ set. The later
    // fills give empty buffers once the sound has run out.
    if (!FillBuffer(0)) {
        Stop();
        errorText_ = "There must be at least one filled buffer";
        noFilledBuffer_ = true;
        return false;
    }
    for (int i = 1; i < bufferCount_; ++i) FillBuffer(i);
    return true;
}

// Re-prepares the header and then lets onFill_ write into it; onFill_ may shorten length. endMs is
// kept in dwUser as the buffer's end position, or 0 while spooling. A false return leaves length
// 0.
bool TAudioOut::FillBuffer(int index) {
    WAVEHDR& h = headers_[index];
    if (!running_) {
        // A zero length stops Start's queue loop at this buffer.
        h.dwBufferLength = 0;
        return false;
    }
    fillIndex_ = index;
    if (h.dwFlags & WHDR_PREPARED) Unprepare(&h);
    SetupHeader(index, bufferSize_);
    Prepare(&h);
    uint32_t length = bufferSize_;
    bool spooling = false;
    uint32_t endMs = 0;
    bool more = onFill_ && onFill_(buffers_[index], length, spooling, endMs);
    if (!more) {
        // The sound is exhausted: queue nothing more and let the ring drain.
        length = 0;
        running_ = false;
    }
    h.dwBufferLength = length > bufferSize_ ? bufferSize_ : length;
    h.dwUser = spooling ? 0 : endMs;
    return more;
}

bool TAudioOut::QueueNextBuffer() {
    // The count is raised before the write and taken back if the write fails.
    ++queued_;
    MMRESULT r = waveOutWrite(Handle(), &headers_[nextIndex_], sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
        --queued_;
        errorText_ = WaveOutErrorText(r);
        return false;
    }
    nextIndex_ = (nextIndex_ + 1) % bufferCount_;
    // currentLevel_ follows the next buffer in the ring.
    currentLevel_ = levels_[nextIndex_];
    return true;
}

bool TAudioOut::Start() {
    if (!Setup()) return false;
    active_ = true;
    // Paused before the first write, so a paused start plays nothing.
    if (paused_) waveOutPause(Handle());
    // Queues until the first empty buffer. If the fill runs out in the second of four buffers,
    // that one has length 0, so only the first is queued.
    for (int i = 0; i < bufferCount_ && headers_[nextIndex_].dwBufferLength > 0; ++i) {
        if (!QueueNextBuffer()) {
            // The error is saved and put back, so the caller sees the cause of the failure.
            std::string error = errorText_;
            Stop();
            errorText_ = error;
            return false;
        }
    }
    if (!paused_) SetWaveTimer(true);
    return true;
}

void TAudioOut::BufferDone(WAVEHDR* header) {
    const int index = IndexOf(header);
    --queued_;
    // Read before the refill, which rewrites dwUser.
    const DWORD_PTR endMs = header->dwUser;
    // During a stop or flush-to-close the returned buffers were not played:
    // neither refill them nor let them move the clock.
    const bool cycling = !stopping_ && opened_;
    if (cycling && running_ && FillBuffer(index)) {
        // The returned buffer is the oldest of the ring, which is the next to
        // queue; after a partial start or a reset they could differ.
        nextIndex_ = index;
        QueueNextBuffer();
    }
    // Counted after the refill: a ring of one buffer (a start just before
    // the end of the sound) that a flush returned goes on with it.
    active_ = queued_ > 0;
    // The device clock moves only while the ring keeps cycling and is not paused.
    if (cycling && active_ && !paused_) {
        const int next = (index + 1) % bufferCount_;
        TKernelClock& clock = KernelClock();
        if (endMs != 0 && headers_[next].dwUser != 0) {
            // Both ends are real positions: the device is exact, the timer only interpolates.
            if (running_) clock.position = static_cast<double>(endMs);
            clock.accumulated = 0.0;
        } else {
            clock.TakeBackAccumulated();
        }
    }
    // Once the last buffer is back, the ring stops and so does the wave timer.
    if (!active_) {
        running_ = false;
        SetWaveTimer(false);
    }
}

void TAudioOut::Pause(bool paused) {
    // The flag is stored even when the ring is idle, so a later Start begins paused.
    paused_ = paused;
    if (!active_) return;
    if (paused) {
        SetWaveTimer(false);
        waveOutPause(Handle());
    } else {
        SetWaveTimer(true);
        waveOutRestart(Handle());
    }
}

void TAudioOut::Flush() {
    if (!opened_) return;
    // The buffers come back unplayed and are filled again from the owner's
    // new position, also when the owner's sound had run out before (the
    // ring then held the last buffers of the file, and a rewind from the
    // end needs it running again).
    running_ = true;
    // Reset returns the queued buffers; PumpAWhile(0) runs their synchronize requests right away.
    Reset();
    PumpAWhile(0);
}

void TAudioOut::Stop() {
    if (!opened_) return;
    // opened_ is cleared first, so the buffers the drain returns see cycling false and are neither
    // refilled nor counted on the clock.
    opened_ = false;
    active_ = false;
    SetWaveTimer(false);
    DrainQueued();
    paused_ = false;
    // Headers are unprepared only after the drain, once the device has given them all back.
    UnprepareAll();
    CloseOut();
}

void TAudioOut::CloseOut() { CloseDevice(); }

// ---------------------------------------------------------------------------
// TAudioIn

TAudioIn::TAudioIn() : TAudioIO(true) { thread_ = std::make_unique<TWaveInThread>(*this); }

TAudioIn::~TAudioIn() {
    try {
        StopAtOnce();
    } catch (...) {
    }
    thread_.reset();
}

MMRESULT TAudioIn::PlatformOpen(UINT device, const WAVEFORMATEX& format, DWORD thread, HANDLE& handle) {
    HWAVEIN h = nullptr;
    MMRESULT r = waveInOpen(&h, device, &format, thread, 0, CALLBACK_THREAD);
    handle = h;
    return r;
}

MMRESULT TAudioIn::Reset() { return waveInReset(Handle()); }
MMRESULT TAudioIn::Close() { return waveInClose(Handle()); }
MMRESULT TAudioIn::Prepare(WAVEHDR* h) { return waveInPrepareHeader(Handle(), h, sizeof(WAVEHDR)); }
MMRESULT TAudioIn::Unprepare(WAVEHDR* h) { return waveInUnprepareHeader(Handle(), h, sizeof(WAVEHDR)); }

void TAudioIn::DebugText(const std::string& text) { DebugTap(dkText, 0, 0, text); }

// Recording is stopped on the device before the ring is drained and closed.
void TAudioIn::StopAtOnce() {
    TAudioIO::StopAtOnce();
    if (opened_) waveInStop(Handle());
    Stop();
}

// Unlike StopAtOnce, this leaves the device open and its headers prepared.
void TAudioIn::Halt() {
    TAudioIO::StopAtOnce();
    EnableKernelWaveTimer(false);
    if (opened_) waveInStop(Handle());
}

bool TAudioIn::Setup() {
    if (active_) {
        errorText_ = "Wave Input device is already active";
        DebugText("@TAudioIn.Setup: " + errorText_);
        return false;
    }
    nextIndex_ = 0;
    if (!opened_ && !OpenDevice(thread_->ThreadId())) return false;
    opened_ = true;
    Reset();
    PumpMessages();
    // Every header of the ring is prepared up front; any failure stops the device.
    for (int i = 0; i < bufferCount_; ++i) {
        SetupHeader(i, bufferSize_);
        MMRESULT r = Prepare(&headers_[i]);
        if (r != MMSYSERR_NOERROR) {
            errorText_ = WaveInErrorText(r);
            DebugText("user@example.com: " + errorText_);
            Stop();
            return false;
        }
    }
    queued_ = 0;
    running_ = true;
    stopping_ = false;
    active_ = true;
    return true;
}

bool TAudioIn::Start() { return Setup() && StartIt(); }

bool TAudioIn::Failing(uint32_t now) {
    // A take runs from its start until it is stopped or paused, also when
    // its ring has run dry; the rule sees every check.
    const bool running = opened_ && !stopping_ && !paused_;
    // The watchdog is checked on every call, even when no take is running.
    const bool stalled = watchdog_.Check(now, running);
    return running && (stalled || failed_);
}

bool TAudioIn::StartIt() {
    failed_ = false;
    watchdog_.Started(GetTickCount());
    queued_ = 0;
    running_ = true;
    stopping_ = false;
    active_ = true;
    // The whole ring is queued before the device starts.
    for (int i = 0; i < bufferCount_; ++i) {
        if (!QueueBuffer()) {
            std::string error = errorText_;
            Stop();
            errorText_ = error;
            return false;
        }
    }
    // Paused: the ring waits in the device until the recording is resumed.
    if (paused_) return true;
    // The timer is started before recording, so the clock runs from the first buffer on.
    EnableKernelWaveTimer(true);
    MMRESULT r = waveInStart(Handle());
    if (r != MMSYSERR_NOERROR) {
        Stop();
        errorText_ = "Error starting wave record: " + WaveInErrorText(r);
        DebugText("user@example.com: " + errorText_);
        return false;
    }
    return true;
}

bool TAudioIn::QueueBuffer() {
    WAVEHDR& h = headers_[nextIndex_];
    if (h.dwFlags & WHDR_PREPARED) Unprepare(&h);
    SetupHeader(nextIndex_, bufferSize_);
    Prepare(&h);
    // The buffer is zeroed so that no stale bytes are left in it when the device returns it.
    ZeroMemory(buffers_[nextIndex_], bufferSize_);
    ++queued_;
    MMRESULT r = waveInAddBuffer(Handle(), &h, sizeof(WAVEHDR));
    if (r != MMSYSERR_NOERROR) {
        --queued_;
        errorText_ = WaveInErrorText(r);
        DebugText("user@example.com: " + errorText_);
        return false;
    }
    nextIndex_ = (nextIndex_ + 1) % bufferCount_;
    return true;
}

void TAudioIn::BufferDone(WAVEHDR* header) {
    const int index = IndexOf(header);
    --queued_;
    // An empty buffer, or one returned while the ring is inactive, is zeroed and not queued again.
    if (header->dwBytesRecorded == 0 || !active_) {
        ZeroMemory(buffers_[index], bufferSize_);
        return;
    }
    watchdog_.BufferReturned(GetTickCount());
    // The ring stays active while buffers are still out and no stop is under way.
    active_ = queued_ > 0 && !stopping_;
    if (ProcessBuffer(index, header->dwBytesRecorded) && active_) {
        nextIndex_ = index;  // queue again the buffer that came back
        // The device refused it: the ring runs dry, the owner hears of it.
        if (!QueueBuffer()) failed_ = true;
    }
}

bool TAudioIn::ProcessBuffer(int index, uint32_t length) {
    if (length < 1) return false;
    if (!onTake_) return true;
    fillIndex_ = index;
    bool ok = onTake_(buffers_[index], length);
    currentLevel_ = levels_[index];
    TKernelClock& clock = KernelClock();
    const TKernelFileValues& file = KernelFileValues();
    // Advances the clock by the milliseconds the bytes hold: 22050 bytes of mono at 11025 Hz give
    // 22050 × 1000 / (2 × 11025) = 1000 ms.
    if (writeEnabled_ && file.channels > 0 && file.sampleRate > 0) {
        // 16-bit samples: bytes / channels / 2 per sample.
        TKernelClock::AddTo(clock.position, length / static_cast<double>(file.channels) * 1000.0 /
                                                (2.0 * file.sampleRate));
    }
    clock.TakeBackAccumulated();
    return ok;
}

void TAudioIn::Pause(bool paused) {
    // A repeated request changes nothing.
    if (paused == paused_) return;
    paused_ = paused;
    if (!active_) return;
    if (paused) {
        EnableKernelWaveTimer(false);
        waveInStop(Handle());
    } else {
        // Resuming restarts the watchdog; if the device start fails, failed_ is set and Failing
        // reports it.
        watchdog_.Started(GetTickCount());
        if (waveInStart(Handle()) != MMSYSERR_NOERROR) failed_ = true;
        EnableKernelWaveTimer(true);
    }
}

void TAudioIn::Stop() {
    if (!opened_) return;
    // active_ is cleared first, so the buffers the drain returns are only zeroed and not queued
    // again.
    active_ = false;
    EnableKernelWaveTimer(false);
    DrainQueued();
    paused_ = false;
    UnprepareAll();
    CloseIn();
}

void TAudioIn::CloseIn() {
    CloseDevice();
    // opened_ is cleared only after the device has been closed.
    opened_ = false;
}

}  // namespace vl
