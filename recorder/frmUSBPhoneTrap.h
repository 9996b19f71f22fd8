// The USB handset: the vendor library's events turned into recorder keys. A
// hang-up after keying hands the handset back to Skype: the library is
// released, Skype started, the recorder stopped and its window hidden. The
// hand-back is posted to the trap's hidden window and runs after the
// library's hang-up event has returned: releasing the library from inside
// its own event would free the object that is firing it.
#pragma once

#include "recorder/USBPhoneApi.h"

#include <string>

namespace vlpc {

// What the handset does to the main window.
class IHandsetHost {
public:
    virtual ~IHandsetHost() = default;
    virtual void KeyPress(char key) {}  // the main window's digit keys
    virtual void PressStop() {}         // keypad button 1
    virtual void HideRecorder() {}
};

class frmUSBPhoneTrap {
public:
    explicit frmUSBPhoneTrap(IHandsetHost& host);
    ~frmUSBPhoneTrap();
    frmUSBPhoneTrap(const frmUSBPhoneTrap&) = delete;
    frmUSBPhoneTrap& operator=(const frmUSBPhoneTrap&) = delete;

    // Opens the library and takes the first handset; nothing when open.
    void InitUSBPhone();
    bool Opened() const { return opened_; }
    bool HasHandset() const { return commands_ != nullptr; }
    bool HookFlag() const { return hookFlag_; }
    // A hand-back is posted and waits for the window's messages.
    bool HandBackPending() const { return handBackPending_; }
    HWND Handle() const { return wnd_; }
    static constexpr UINT kHandBackMessage = WM_APP + 20;

    // The events of the handset command object.
    void OnPhoneHook(long code);
    void OnPhoneDTMF(long code, long buttonState);
    void OnPhoneFunc(long code, long buttonState);
    void OnError(long kind);

private:
    class Sink;
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    void SelectFirstHandset();
    void HandBackToSkype();
    void Release();

    IHandsetHost& host_;
    IUSBPhoneDriver* root_ = nullptr;
    IUSBPhoneCommands* commands_ = nullptr;
    IConnectionPoint* point_ = nullptr;
    DWORD cookie_ = 0;
    Sink* sink_ = nullptr;
    bool opened_ = false;
    bool hookFlag_ = false;
    bool handBackPending_ = false;
    HWND wnd_ = nullptr;  // hidden, message-only
};

// The new-dictation key with the handset on: a running Skype is stopped
// (and given 2 s), then the handset is opened for the recorder.
void TakeHandsetFromSkype(frmUSBPhoneTrap& trap, DWORD settleMs = 2000);

}  // namespace vlpc
