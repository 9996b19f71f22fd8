/*
 * Implements the serial port component over a TCommApi. Setters store into settings_ and, on an
 * open port, push line settings, queue sizes or time-outs to the handle at once. Open creates the
 * handle and applies everything; when events are watched it also starts the event thread, plus a
 * hidden window for window synchronisation. Close undoes this in reverse. Callbacks run through
 * DispatchEvents or SyncWndProc, which both track currentEvents_ and dispatchDepth_ so Close can
 * refuse to run from inside a callback.
 */
#include "devices/TCustomComPort.h"

#include "devices/EComPort.h"
#include "devices/TComThread.h"
#include "soundkernel/libshared/VLTimer.h"

namespace vl::dev {

namespace {

// Taken right after the failing call, before another call can overwrite the last error.
long LastError() { return static_cast<long>(GetLastError()); }

constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

}  // namespace

TCustomComPort::TCustomComPort(TCommApi& api) : api_(api) {}

// Close can throw, and a destructor must not let that escape, so the error is dropped here.
TCustomComPort::~TCustomComPort() {
    try {
        Close();
    } catch (...) {
    }
}

void TCustomComPort::RequireClosed() const {
    if (connected_) throw EComPort(CE_ConnChangeProp);
}

void TCustomComPort::SetPort(const std::string& port) {
    RequireClosed();
    settings_.port = port;
}

// Each value is stored first, then re-sent as a full state while connected, so a value the driver
// rejects throws but stays in settings_.
void TCustomComPort::SetBaudRate(TBaudRate rate) { SetLineSetting(settings_.baudRate, rate); }
void TCustomComPort::SetCustomBaudRate(int rate) { SetLineSetting(settings_.customBaudRate, rate); }
void TCustomComPort::SetDataBits(TDataBits bits) { SetLineSetting(settings_.dataBits, bits); }
void TCustomComPort::SetStopBits(TStopBits bits) { SetLineSetting(settings_.stopBits, bits); }
void TCustomComPort::SetParity(const TComParity& parity) { SetLineSetting(settings_.parity, parity); }
void TCustomComPort::SetFlowControl(const TComFlowControl& flow) { SetLineSetting(settings_.flowControl, flow); }
void TCustomComPort::SetDiscardNull(bool on) { SetLineSetting(settings_.discardNull, on); }
void TCustomComPort::SetEventChar(char c) { SetLineSetting(settings_.eventChar, c); }

void TCustomComPort::SetBuffer(const TComBuffer& buffer) {
    settings_.buffer = buffer;
    if (connected_) {
        ApplyBuffer();
        ApplyLineSettings();  // the XON/XOFF limits follow the input size
    }
}

void TCustomComPort::SetTimeouts(const TComTimeouts& timeouts) {
    settings_.timeouts = timeouts;
    if (connected_) ApplyTimeouts();
}

void TCustomComPort::SetEvents(TComEvents events) {
    RequireClosed();
    settings_.events = events;
}

void TCustomComPort::SetSyncMethod(TSyncMethod method) {
    RequireClosed();
    settings_.syncMethod = method;
}

// The value is stored in every case, and it is also set on the thread handle only while the event
// thread is running.
void TCustomComPort::SetEventThreadPriority(int priority) {
    settings_.eventThreadPriority = priority;
    if (thread_ && thread_->ThreadHandle()) SetThreadPriority(thread_->ThreadHandle(), priority);
}

void TCustomComPort::SetSettings(const TComSettings& s) {
    RequireClosed();
    settings_ = s;
}

void TCustomComPort::StoreSettingsIni(const std::string& file, const std::string& section) const {
    vl::dev::StoreSettingsIni(settings_, file, section);
}

void TCustomComPort::LoadSettingsIni(const std::string& file, const std::string& section) {
    RequireClosed();
    vl::dev::LoadSettingsIni(settings_, file, section);
}

void TCustomComPort::StoreSettingsRegistry(HKEY root, const std::string& key) const {
    vl::dev::StoreSettingsRegistry(settings_, root, key);
}

void TCustomComPort::LoadSettingsRegistry(HKEY root, const std::string& key) {
    RequireClosed();
    vl::dev::LoadSettingsRegistry(settings_, root, key);
}

void TCustomComPort::ApplyBuffer() {
    if (!api_.SetupComm(handle_, static_cast<DWORD>(settings_.buffer.inputSize),
                        static_cast<DWORD>(settings_.buffer.outputSize)))
        throw EComPort(CE_SetupComFailed, LastError());
}

void TCustomComPort::ApplyLineSettings() {
    if (!api_.SetCommState(handle_, BuildLineSettings(settings_))) throw EComPort(CE_SetStateFailed, LastError());
}

void TCustomComPort::ApplyTimeouts() {
    if (!api_.SetCommTimeouts(handle_, BuildTimeouts(settings_.timeouts)))
        throw EComPort(CE_SetTimeoutsFailed, LastError());
}

void TCustomComPort::Open() {
    if (connected_) return;
    if (OnBeforeOpen) OnBeforeOpen();
    handle_ = api_.Open("\\\\.\\" + settings_.port, true, false);
    if (handle_ == INVALID_HANDLE_VALUE) throw EComPort(CE_OpenFailed, LastError());
    // This is set before the settings are applied, and CloseHandleOnly clears it again on failure,
    // so a failed Open leaves Connected() false and no handle.
    connected_ = true;
    try {
        ApplyBuffer();
        ApplyLineSettings();
        ApplyTimeouts();
        if (settings_.events != 0) {
            // The window exists before the thread starts, so the thread's first event message has
            // a target.
            if (settings_.syncMethod == TSyncMethod::smWindowSync)
                syncWindow_ = vl::AllocateUtilWindow(SyncWndProc, this);
            thread_ = std::make_unique<TComThread>(*this);
        }
    } catch (...) {
        // The thread goes first, joined by its destructor, since it uses the window and handle
        // released after it.
        thread_.reset();
        if (syncWindow_) vl::DeallocateUtilWindow(syncWindow_);
        syncWindow_ = nullptr;
        CloseHandleOnly();
        throw;
    }
    if (OnAfterOpen) OnAfterOpen();
}

void TCustomComPort::CloseHandleOnly() {
    if (handle_ != INVALID_HANDLE_VALUE) api_.Close(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    connected_ = false;
}

void TCustomComPort::Close() {
    if (!connected_) return;
    // Called from one of this port's own callbacks, the event thread waits
    // for that very callback to return: it cannot be joined now.
    if (dispatchDepth_ > 0) throw EComPort(CE_WaitFailed);
    // A Close retried after the thread did not end runs OnBeforeClose and the purge again.
    if (OnBeforeClose) OnBeforeClose();
    // A failed purge is kept, not thrown, so the thread still stops and the handle still closes;
    // the error is raised only after OnAfterClose.
    bool purged = api_.PurgeComm(handle_, kPurgeAll) != FALSE;
    long purgeError = purged ? -1 : LastError();
    if (thread_) {
        // The thread uses this port and its callbacks: it must be gone before
        // the handle closes. One that does not end (its dispatch waits for a
        // caller further up this very stack) keeps the port open and
        // connected, so a later close can finish the job.
        if (!thread_->Stop()) throw EComPort(CE_WaitFailed);
        thread_.reset();
    }
    if (syncWindow_) vl::DeallocateUtilWindow(syncWindow_);
    syncWindow_ = nullptr;
    CloseHandleOnly();
    if (OnAfterClose) OnAfterClose();
    if (!purged) throw EComPort(CE_PurgeFailed, purgeError);
}

// A non-positive count returns 0 without touching the port; otherwise the call waits for the
// overlapped read and returns the bytes it delivered.
int TCustomComPort::Read(void* buf, int count) {
    DWORD done = 0;
    if (count <= 0) return 0;
    if (!api_.Read(handle_, buf, static_cast<DWORD>(count), done, true)) throw EComPort(CE_ReadFailed, LastError());
    return static_cast<int>(done);
}

// The string is sized to count, then trimmed to what arrived: count 10 with 3 bytes read leaves
// length 3, and a non-positive count gives an empty string.
int TCustomComPort::ReadStr(std::string& out, int count) {
    out.assign(count > 0 ? static_cast<size_t>(count) : 0, '\0');
    int n = Read(out.data(), count);
    out.resize(static_cast<size_t>(n));
    return n;
}

int TCustomComPort::Write(const void* buf, int count) {
    DWORD done = 0;
    if (count <= 0) return 0;
    if (!api_.Write(handle_, buf, static_cast<DWORD>(count), done, true))
        throw EComPort(CE_WriteFailed, LastError());
    return static_cast<int>(done);
}

int TCustomComPort::WriteStr(const std::string& s) { return Write(s.data(), static_cast<int>(s.size())); }

// ClearCommError also resets the port's error state; cbInQue is the number of bytes waiting to be
// read.
int TCustomComPort::InputCount() {
    DWORD errors = 0;
    COMSTAT stat{};
    if (!api_.ClearCommError(handle_, errors, stat)) throw EComPort(CE_ClearComFailed, LastError());
    return static_cast<int>(stat.cbInQue);
}

DWORD TCustomComPort::ModemStatus() {
    DWORD status = 0;
    if (!api_.GetCommModemStatus(handle_, status)) throw EComPort(CE_ModemStatFailed, LastError());
    return status;
}

void TCustomComPort::SetDTR(bool on) {
    if (!api_.EscapeCommFunction(handle_, on ? SETDTR : CLRDTR)) throw EComPort(CE_EscapeComFailed, LastError());
}

void TCustomComPort::SetRTS(bool on) {
    if (!api_.EscapeCommFunction(handle_, on ? SETRTS : CLRRTS)) throw EComPort(CE_EscapeComFailed, LastError());
}

// Batch and depth are restored on return and on exception, so a nested dispatch gives its caller's
// batch back and Close sees it runs inside a callback. Events go in kComEventDispatchOrder, not
// bit order: a wait reporting DSR and CTS calls OnCTSChange, then OnDSRChange, both seeing the
// same set.
void TCustomComPort::DispatchEvents(TComEvents set) {
    TComEvents outer = currentEvents_;
    currentEvents_ = set;
    ++dispatchDepth_;
    try {
        for (TComEvent e : kComEventDispatchOrder)
            if (HasEvent(set, e)) DispatchEvent(e);
    } catch (...) {
        --dispatchDepth_;
        currentEvents_ = outer;
        throw;
    }
    --dispatchDepth_;
    currentEvents_ = outer;
}

void TCustomComPort::DispatchEvent(TComEvent e) {
    switch (e) {
    case evError:
        if (OnError) {
            DWORD errors = 0;
            COMSTAT stat{};
            if (!api_.ClearCommError(handle_, errors, stat)) throw EComPort(CE_ClearComFailed, LastError());
            OnError(errors);
        }
        break;
    case evRxChar:
        // The count is taken at dispatch time; with 0 bytes left, for example because an earlier
        // callback already read them, OnRxChar is skipped.
        if (OnRxChar) {
            int count = InputCount();
            if (count > 0) OnRxChar(count);
        }
        break;
    case evTxEmpty:
        if (OnTxEmpty) OnTxEmpty();
        break;
    case evBreak:
        if (OnBreak) OnBreak();
        break;
    case evRing:
        if (OnRing) OnRing();
        break;
    // The line state is read now, not at the time of the event: a wait reporting CTS and DSR while
    // only MS_CTS_ON is set gives true for CTS and false for DSR.
    case evCTS:
        if (OnCTSChange) OnCTSChange((ModemStatus() & MS_CTS_ON) != 0);
        break;
    case evDSR:
        if (OnDSRChange) OnDSRChange((ModemStatus() & MS_DSR_ON) != 0);
        break;
    case evRxFlag:
        if (OnRxFlag) OnRxFlag();
        break;
    case evRLSD:
        if (OnRLSDChange) OnRLSDChange((ModemStatus() & MS_RLSD_ON) != 0);
        break;
    case evRx80Full:
        if (OnRx80Full) OnRx80Full();
        break;
    }
}

LRESULT TCustomComPort::SyncWndProc(void* data, HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != kEventMessage) return DefWindowProcA(wnd, msg, wp, lp);
    auto* port = static_cast<TCustomComPort*>(data);
    // Each code is one bit, and wParam must equal one of them exactly; a combined value such as 9
    // matches no entry, so the message is dropped and 0 is returned.
    static const struct { WPARAM code; TComEvent event; } kCodes[] = {
        {kRxCharCode, evRxChar}, {kRxFlagCode, evRxFlag}, {kTxEmptyCode, evTxEmpty}, {kCTSCode, evCTS},
        {kDSRCode, evDSR},       {kRLSDCode, evRLSD},     {kBreakCode, evBreak},     {kErrorCode, evError},
        {kRingCode, evRing},     {kRx80FullCode, evRx80Full},
    };
    for (const auto& c : kCodes) {
        if (c.code != wp) continue;
        TComEvents outer = port->currentEvents_;
        // With the thread running, the batch is its last wait's events; otherwise it holds only
        // this event's bit.
        port->currentEvents_ = port->thread_ ? port->thread_->Events() : EventBit(c.event);
        ++port->dispatchDepth_;
        // No exception may leave the window procedure, so it is only written to the debugger
        // output, and depth and batch are restored either way.
        try {
            port->DispatchEvent(c.event);
        } catch (...) {
            OutputDebugStringA("VLDevice: serial event failed\n");
        }
        --port->dispatchDepth_;
        port->currentEvents_ = outer;
        break;
    }
    return 0;
}

}  // namespace vl::dev
