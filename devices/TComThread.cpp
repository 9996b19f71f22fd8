/*
 * Runs the serial port's event loop on a worker thread. It waits for the port's comm events or the
 * stop event, turns each wait's mask into an event set and hands that set to the port by the
 * port's chosen synchronization method. Failed or empty waits back off with growing pauses, notify
 * the port through OnWaitFailed and end the loop after a fixed count. The owner ends the thread
 * with Stop, which signals the stop event; after leaving its loop the thread clears the mask,
 * purges the port and stays parked on that event until then.
 */
#include "devices/TComThread.h"

#include "devices/TCustomComPort.h"
#include "devices/WorkerThread.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <cstdio>

namespace vl::dev {

namespace {

// Values not listed give 0.
WPARAM WindowCode(TComEvent e) {
    switch (e) {
    case evRxChar: return TCustomComPort::kRxCharCode;
    case evRxFlag: return TCustomComPort::kRxFlagCode;
    case evTxEmpty: return TCustomComPort::kTxEmptyCode;
    case evCTS: return TCustomComPort::kCTSCode;
    case evDSR: return TCustomComPort::kDSRCode;
    case evRLSD: return TCustomComPort::kRLSDCode;
    case evBreak: return TCustomComPort::kBreakCode;
    case evError: return TCustomComPort::kErrorCode;
    case evRing: return TCustomComPort::kRingCode;
    case evRx80Full: return TCustomComPort::kRx80FullCode;
    }
    return 0;
}

void Trace(const char* what, DWORD err) {
    char line[128];
    std::snprintf(line, sizeof line, "VLDevice: serial event thread: %s (win error code: %lu)\n", what, err);
    OutputDebugStringA(line);
}

}  // namespace

TComThread::TComThread(TCustomComPort& port) : port_(port) {
    // The event is manual-reset: once set it stays signalled, so the event wait, the back-off wait
    // and the final park all see it.
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The mask is set before the thread starts, so its first wait already watches the configured
    // events.
    port_.Api().SetCommMask(port_.Handle(), EventsToMask(port_.Settings().events));
    // The thread starts suspended and is resumed below, so its priority is in place before the
    // loop runs.
    thread_ = StartWorkerThread(ThreadProc, this, true, &threadId_);
    if (thread_) {
        SetThreadPriority(thread_, port_.Settings().eventThreadPriority);
        ResumeThread(thread_);
    }
}

TComThread::~TComThread() {
    // The thread must be finished before the event it waits on is closed.
    Stop();
    if (stop_) CloseHandle(stop_);
}

bool TComThread::Stop(DWORD timeoutMs) {
    if (!thread_) return true;
    SetEvent(stop_);
    // On time-out, thread_ is kept and false is returned, so a later Stop can wait again.
    if (!vl::WaitForThreadPumping(thread_, timeoutMs)) return false;
    CloseHandle(thread_);
    thread_ = nullptr;
    return true;
}

DWORD WINAPI TComThread::ThreadProc(void* self) {
    static_cast<TComThread*>(self)->Execute();
    return 0;
}

void TComThread::Execute() {
    TCommApi& api = port_.Api();
    const HANDLE h = port_.Handle();
    int failures = 0;
    for (;;) {
        DWORD mask = 0;
        TCommApi::TWait r = api.WaitCommEvent(h, stop_, mask);
        if (r == TCommApi::TWait::Stopped) break;
        // A wait that ends with only unmapped bits gives an empty set and is handled as a failure
        // with error 0.
        TComEvents set = r == TCommApi::TWait::Event ? MaskToEvents(mask) : 0;
        if (set == 0) {
            // A failing wait (or one that keeps ending with nothing) must not
            // spin: report, pause longer each time, give up after a few.
            DWORD err = r == TCommApi::TWait::Failed ? GetLastError() : 0;
            ++failures;
            bool ending = failures >= kMaxWaitFailures;
            Trace(ending ? "wait failed, giving up" : "wait failed", err);
            if (port_.OnWaitFailed) {
                try {
                    port_.OnWaitFailed(err, ending);
                } catch (...) {
                }
            }
            if (ending) break;
            // The pause is kFirstBackoffMs shifted left by failures - 1, so the third failure in a
            // row waits four times kFirstBackoffMs. A stop during the pause ends the loop.
            if (WaitForSingleObject(stop_, kFirstBackoffMs << (failures - 1)) == WAIT_OBJECT_0) break;
            continue;
        }
        // One good wait resets the count, so only failures in a row lead to giving up.
        failures = 0;
        events_ = set;
        // The next wait begins only after DispatchWait returns, so event sets are dispatched one
        // at a time and in order.
        DispatchWait(set);
    }
    // Clears the mask and discards pending transmit and receive data, so nothing stays queued on
    // the port after the loop.
    api.SetCommMask(h, 0);
    api.PurgeComm(h, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    ended_ = true;
    // A thread that gave up stays parked until its owner stops it: workers
    // end only when the host closes the device (see WorkerThread.h).
    WaitForSingleObject(stop_, INFINITE);
}

void TComThread::DispatchWait(TComEvents set) {
    try {
        switch (port_.Settings().syncMethod) {
        case TSyncMethod::smThreadSync:
            // The handlers run on the host thread through the synchronize helper.
            vl::Synchronize([this, set] { port_.DispatchEvents(set); });
            break;
        case TSyncMethod::smWindowSync:
            for (TComEvent e : kComEventDispatchOrder)
                if (HasEvent(set, e)) SendMessageA(port_.SyncWindow(), TCustomComPort::kEventMessage, WindowCode(e), 0);
            break;
        case TSyncMethod::smNone:
            // The handlers run on this event thread itself.
            port_.DispatchEvents(set);
            break;
        }
    } catch (const std::exception& e) {
        // Exceptions are logged and dropped, so the loop goes on waiting.
        OutputDebugStringA((std::string("VLDevice: serial event failed: ") + e.what() + "\n").c_str());
    } catch (...) {
        OutputDebugStringA("VLDevice: serial event failed\n");
    }
}

}  // namespace vl::dev
