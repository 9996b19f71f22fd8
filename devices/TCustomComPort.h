// The serial port component: opens a port for overlapped access, applies line
// settings, buffer sizes and time-outs, and delivers the port's events as
// callbacks through its event thread (TComThread).
#pragma once

#include "devices/ComSettings.h"
#include "devices/TCommApi.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace vl::dev {

class TComThread;

class TCustomComPort {
public:
    // Message the event thread sends to the hidden window (window
    // synchronisation), wParam one of the event codes below.
    static constexpr UINT kEventMessage = WM_USER + 1;
    static constexpr WPARAM kRxCharCode = 1, kRxFlagCode = 2, kTxEmptyCode = 4, kCTSCode = 8,
                            kDSRCode = 16, kRLSDCode = 32, kBreakCode = 64, kErrorCode = 128,
                            kRingCode = 256, kRx80FullCode = 1024;

    explicit TCustomComPort(TCommApi& api = Win32CommApi());
    virtual ~TCustomComPort();
    TCustomComPort(const TCustomComPort&) = delete;
    TCustomComPort& operator=(const TCustomComPort&) = delete;

    // Settings. Line settings, buffer sizes and time-outs changed while
    // connected are applied at once; port name, watched events and the
    // synchronisation method raise EComPort 14 while connected.
    const TComSettings& Settings() const { return settings_; }
    void SetPort(const std::string& port);
    void SetBaudRate(TBaudRate rate);
    void SetCustomBaudRate(int rate);
    void SetDataBits(TDataBits bits);
    void SetStopBits(TStopBits bits);
    void SetParity(const TComParity& parity);
    void SetFlowControl(const TComFlowControl& flow);
    void SetDiscardNull(bool on);
    void SetEventChar(char c);
    void SetBuffer(const TComBuffer& buffer);
    void SetTimeouts(const TComTimeouts& timeouts);
    void SetEvents(TComEvents events);
    void SetSyncMethod(TSyncMethod method);
    void SetEventThreadPriority(int priority);
    // All settings at once (not while connected: EComPort 14).
    void SetSettings(const TComSettings& s);

    void StoreSettingsIni(const std::string& file, const std::string& section = "ComPort") const;
    void LoadSettingsIni(const std::string& file, const std::string& section = "ComPort");
    void StoreSettingsRegistry(HKEY root, const std::string& key) const;
    void LoadSettingsRegistry(HKEY root, const std::string& key);

    // Nothing when already connected. Raises EComPort 1 (with the platform's
    // error), 7, 8 or 9; a failure leaves the port closed.
    void Open();
    // Nothing when not connected. Stops and joins the event thread before the
    // handle is closed. Raises EComPort 5 when the purge fails (the port is
    // closed all the same), 21 when the thread did not end or when called
    // from one of the port's own callbacks (the port stays open).
    void Close();
    bool Connected() const { return connected_; }
    HANDLE Handle() const { return handle_; }

    // Reads count bytes (waits for completion); the number read. EComPort 3.
    int Read(void* buf, int count);
    int ReadStr(std::string& out, int count);
    // Writes; the number written. EComPort 2.
    int Write(const void* buf, int count);
    int WriteStr(const std::string& s);
    // Bytes waiting in the input queue. EComPort 10.
    int InputCount();
    // The modem status bits (MS_CTS_ON, ...). EComPort 11.
    DWORD ModemStatus();
    // Line signals DTR and RTS. EComPort 12.
    void SetDTR(bool on);
    void SetRTS(bool on);

    // The set of events of the wait being dispatched (empty outside a dispatch).
    TComEvents CurrentEvents() const { return currentEvents_; }
    // The event thread, or null while closed.
    const TComThread* EventThread() const { return thread_.get(); }

    // Callbacks. Line callbacks get the new state of their line (on = true).
    std::function<void(int count)> OnRxChar;
    std::function<void()> OnTxEmpty, OnRxFlag, OnBreak, OnRing, OnRx80Full;
    std::function<void(bool on)> OnCTSChange, OnDSRChange, OnRLSDChange;
    std::function<void(DWORD errors)> OnError;  // the platform's CE_ error bits
    std::function<void()> OnBeforeOpen, OnAfterOpen, OnBeforeClose, OnAfterClose;
    // A failing event wait: the platform's error, and whether the thread gives
    // up. Called on the event thread.
    std::function<void(DWORD winError, bool ending)> OnWaitFailed;

    // Runs the callbacks of one wait's events in the dispatch order. Used by
    // the event thread (on the host thread with thread synchronisation).
    void DispatchEvents(TComEvents set);
    TCommApi& Api() const { return api_; }
    HWND SyncWindow() const { return syncWindow_; }

private:
    void DispatchEvent(TComEvent e);
    void ApplyBuffer();
    void ApplyLineSettings();
    // Stores a line setting; on an open port it takes effect at once.
    template <class T>
    void SetLineSetting(T& field, const T& value) {
        field = value;
        if (connected_) ApplyLineSettings();
    }
    void ApplyTimeouts();
    void RequireClosed() const;
    void CloseHandleOnly();
    static LRESULT SyncWndProc(void* data, HWND wnd, UINT msg, WPARAM wp, LPARAM lp);

    TCommApi& api_;
    TComSettings settings_;
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool connected_ = false;
    HWND syncWindow_ = nullptr;
    std::unique_ptr<TComThread> thread_;
    TComEvents currentEvents_ = 0;
    int dispatchDepth_ = 0;  // callbacks of this port running on this thread
};

}  // namespace vl::dev
