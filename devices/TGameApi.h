// The seam between the game-port foot switch and the platform: the joystick
// functions of the multimedia library, the kind of Windows, the game port's
// I/O register (Windows 9x) and the foot-switch driver (Windows NT 4). The
// library uses Win32GameApi(); tests stand a scripted game port in.
#pragma once

#include <windows.h>

#include <cstdint>

namespace vl::dev {

class TGameApi {
public:
    virtual ~TGameApi() = default;

    enum class TPlatform { Win9x, NT4, NT5OrLater };
    virtual TPlatform Platform() = 0;

    // joyGetNumDevs, joyGetPos, joyGetDevCaps.
    virtual UINT JoystickCount() = 0;
    // True when the position could be read; buttons gets the JOY_BUTTONn bits.
    virtual bool JoystickPosition(UINT id, UINT& buttons) = 0;
    // True when the capabilities could be read; buttons gets their number.
    virtual bool JoystickButtons(UINT id, UINT& buttons) = 0;

    // One byte from the I/O port (Windows 9x only).
    virtual uint8_t ReadPort(uint16_t port) = 0;
    // The foot-switch driver "\\.\FootSwitchDev" (Windows NT 4): false when it
    // cannot be opened; value gets its answer to the read request.
    virtual bool ReadFootSwitchDriver(uint32_t& value) = 0;
};

TGameApi& Win32GameApi();

}  // namespace vl::dev
