// The recorder's icon in the notification area; it blinks between two icons
// while a recording runs. Mouse events on the icon reach the owner window as
// the private message kTrayCallbackMessage (lParam: the mouse message).
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace vlpc {

inline constexpr UINT kTrayCallbackMessage = WM_APP + 0x51;
inline constexpr UINT kTrayIconId = 1;
inline constexpr size_t kTrayTipBytes = 64;  // the tip field, with its zero

// The tip text as the icon record holds it: at most 63 characters.
std::string TrayTipText(const std::string& tip);

class clsSystray {
public:
    clsSystray() = default;
    ~clsSystray();
    clsSystray(const clsSystray&) = delete;
    clsSystray& operator=(const clsSystray&) = delete;

    void InitSysTray(HWND owner, const std::string& tip, HICON first, HICON second);
    void BlinkIcon();
    void BlinkStop();
    void ClearSysTray();

    HICON ShownIcon() const { return data_.hIcon; }
    bool SecondShown() const { return secondShown_; }
    bool Added() const { return added_; }
    std::string Tip() const { return data_.szTip; }

private:
    void Notify(DWORD message);
    NOTIFYICONDATAA data_{};
    HICON first_ = nullptr;
    HICON second_ = nullptr;
    bool secondShown_ = false;
    bool added_ = false;
};

}  // namespace vlpc
