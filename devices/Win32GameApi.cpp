/*
 * Implements TGameApi on Win32, and Win32GameApi hands out one shared instance. It reports the
 * platform family, queries joysticks through the multimedia joystick functions, reads a game-port
 * byte directly, and asks a foot-switch driver for its state through a device control.
 */
#include "devices/TGameApi.h"

#include <mmsystem.h>

namespace vl::dev {

namespace {

constexpr DWORD kFootSwitchRead = 0x9C406400;

class TWin32GameApi : public TGameApi {
public:
    TPlatform Platform() override {
        OSVERSIONINFOA v{};
        v.dwOSVersionInfoSize = sizeof v;
        // A failed version query or any non-NT platform counts as Windows 9x. On NT, major version
        // 4 or lower is NT4; for example 6 gives NT5OrLater.
        if (!GetVersionExA(&v) || v.dwPlatformId != VER_PLATFORM_WIN32_NT) return TPlatform::Win9x;
        return v.dwMajorVersion <= 4 ? TPlatform::NT4 : TPlatform::NT5OrLater;
    }

    UINT JoystickCount() override { return joyGetNumDevs(); }

    // buttons receives the pressed-button bits of joyGetPos. False when the joystick id gives no
    // reading.
    bool JoystickPosition(UINT id, UINT& buttons) override {
        JOYINFO info{};
        if (joyGetPos(id, &info) != JOYERR_NOERROR) return false;
        buttons = info.wButtons;
        return true;
    }

    // buttons receives the number of buttons from the device's capabilities, not which ones are
    // pressed.
    bool JoystickButtons(UINT id, UINT& buttons) override {
        JOYCAPSA caps{};
        if (joyGetDevCapsA(id, &caps, sizeof caps) != JOYERR_NOERROR) return false;
        buttons = caps.wNumButtons;
        return true;
    }

    uint8_t ReadPort(uint16_t port) override {
        // Reached only on Windows 9x, where programs may read the game port.
        uint8_t value = 0;
        // Port in DX (or an 8-bit immediate), result in AL.
        __asm__ volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
        return value;
    }

    bool ReadFootSwitchDriver(uint32_t& value) override {
        HANDLE h = CreateFileA("\\\\.\\FootSwitchDev", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD in = 0, out = 0, got = 0;
        value = 0;
        if (DeviceIoControl(h, kFootSwitchRead, &in, sizeof in, &out, sizeof out, &got, nullptr)) {
            // Only as many low bytes as the driver returned are kept. For example, got 1 with out
            // 0x1234 gives 0x34, and any other size leaves 0.
            if (got == 1) value = out & 0xFF;
            else if (got == 2) value = out & 0xFFFF;
            else if (got == 4) value = out;
        }
        CloseHandle(h);
        // True once the driver opened, even when the control call failed; value is then 0.
        return true;
    }
};

}  // namespace

TGameApi& Win32GameApi() {
    static TWin32GameApi api;
    return api;
}

}  // namespace vl::dev
