#include "recorder/clsSystray.h"

#include <shellapi.h>

#include <cstring>

namespace vlpc {

// The first (88-byte) layout of the record: every shell version reads it.
static_assert(NOTIFYICONDATAA_V1_SIZE == 88, "tray icon record of 88 bytes");

std::string TrayTipText(const std::string& tip) { return tip.substr(0, kTrayTipBytes - 1); }

clsSystray::~clsSystray() { Notify(NIM_DELETE); }

void clsSystray::Notify(DWORD message) {
    if (!data_.hWnd) return;
    Shell_NotifyIconA(message, &data_);
    if (message == NIM_ADD) added_ = true;
    if (message == NIM_DELETE) added_ = false;
}

void clsSystray::InitSysTray(HWND owner, const std::string& tip, HICON first, HICON second) {
    data_ = NOTIFYICONDATAA{};
    data_.cbSize = NOTIFYICONDATAA_V1_SIZE;
    data_.hWnd = owner;
    data_.uID = kTrayIconId;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    // A message of our own: the mouse-move number would be taken for real
    // pointer moves over the owner window.
    data_.uCallbackMessage = kTrayCallbackMessage;
    data_.hIcon = first;
    std::string t = TrayTipText(tip);
    std::memcpy(data_.szTip, t.c_str(), t.size() + 1);
    first_ = first;
    second_ = second;
    secondShown_ = false;
    Notify(NIM_ADD);
}

void clsSystray::BlinkIcon() {
    secondShown_ = !secondShown_;
    data_.hIcon = secondShown_ ? second_ : first_;
    Notify(NIM_MODIFY);
}

void clsSystray::BlinkStop() {
    data_.hIcon = first_;
    secondShown_ = false;
    Notify(NIM_MODIFY);
}

void clsSystray::ClearSysTray() { Notify(NIM_DELETE); }

}  // namespace vlpc
