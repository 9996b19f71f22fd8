// The fakes of outside drivers and vendor libraries, as a test reaches them:
// the MCI driver of the hand microphone installed as the prefix's device
// "DictCtrl", and the vendor foot-switch libraries put on the library search
// path. Each is loaded here too, so its script calls can be made and its
// state outlives winmm's or the device library's unloading of it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl::dev::testing {

// The folder of the test program (with a trailing backslash).
std::string ProgramFolder();

class TFakeDictCtrl {
public:
    // Registers the driver as value "DictCtrl" of the key winmm reads,
    // HKLM "Software\Microsoft\Windows NT\CurrentVersion\MCI", and loads it.
    TFakeDictCtrl();
    ~TFakeDictCtrl();
    TFakeDictCtrl(const TFakeDictCtrl&) = delete;
    TFakeDictCtrl& operator=(const TFakeDictCtrl&) = delete;

    bool Installed() const { return module_ != nullptr && registered_; }
    // A key of the microphone: the driver posts 0x700 with code to the
    // window of the open. False when the device is not open.
    bool Press(uint32_t code) const;
    // Commands the driver received since the last take, one per line.
    std::string TakeLog() const;
    // "off", or the state and mode of the last display command.
    std::string Lamp() const;
    int OpenCount() const;

private:
    HMODULE module_ = nullptr;
    bool registered_ = false;
};

class TFakeFootSwitchLibraries {
public:
    // Adds the folder of the fake vendor libraries to the search path and
    // loads them.
    TFakeFootSwitchLibraries();
    ~TFakeFootSwitchLibraries();
    TFakeFootSwitchLibraries(const TFakeFootSwitchLibraries&) = delete;
    TFakeFootSwitchLibraries& operator=(const TFakeFootSwitchLibraries&) = delete;

    bool Loaded() const { return usb_ != nullptr && serial_ != nullptr; }
    // What GetFootSWInfo, OpenUSBFootSW and CloseUSBFootSW answer next.
    void Script(int32_t infoResult, int32_t present, int32_t openResult, int32_t closeResult) const;
    // A pedal: message 1525 with code to the window of the open.
    bool Press(WPARAM code) const;
    std::string TakeCalls() const;

private:
    HMODULE usb_ = nullptr;
    HMODULE serial_ = nullptr;
    DLL_DIRECTORY_COOKIE cookie_ = nullptr;
};

}  // namespace vl::dev::testing
