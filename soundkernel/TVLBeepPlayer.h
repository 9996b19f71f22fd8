// The short signal sounds of commands 262 and 264. The kernel library
// carries them as resources of type "WAVE" ("WaveBeep", "WaveBeep1": PCM
// mono 16 bit 11025 Hz); a beep plays through an output device of its own,
// every sample on both channels, and is cut off after 200 ms.
#pragma once

#include "soundkernel/AudioIO.h"

#include <windows.h>

#include <cstdint>
#include <memory>

namespace vl {

// The module that holds the kernel's code and resources (VLTSound.dll).
HMODULE KernelModule();

// A resource of type "WAVE" of module; size 0 (and null) when it is missing.
struct TWaveImage {
    const uint8_t* bytes = nullptr;
    uint32_t size = 0;
};
TWaveImage FindWaveResource(const char* name, HMODULE module = KernelModule());

class TVLBeepPlayer {
public:
    // sound 0 is "WaveBeep", any other "WaveBeep1"; device is the kernel's
    // output device number (-1: wave mapper). A missing resource gives a
    // player with no sound (its output then does not start).
    TVLBeepPlayer(int sound, int device);
    // A RIFF WAVE image in memory; its sound data is found by the first
    // "data" and bounded by size.
    TVLBeepPlayer(TWaveImage wave, int device);
    ~TVLBeepPlayer();
    TVLBeepPlayer(const TVLBeepPlayer&) = delete;
    TVLBeepPlayer& operator=(const TVLBeepPlayer&) = delete;

    TAudioOut& Output() { return *output_; }
    // Sound bytes (mono) not yet handed to the device.
    uint32_t DataBytes() const { return left_; }

    // Fill callback: the whole sound, each sample twice (stereo), once.
    bool Fill(char* buffer, uint32_t& length, bool& spooling, uint32_t& endPositionMs);

private:
    void Setup(TWaveImage wave, int device);

    std::unique_ptr<TAudioOut> output_;
    const uint8_t* data_ = nullptr;
    uint32_t left_ = 0;
};

// How long a beep may sound before it is cut off.
constexpr DWORD kBeepCutOffMs = 200;

// Plays wave on device: the kernel's beep flag is set (the output leaves the
// wave timer alone), the output started, the thread sleeps cutOffMs, the
// output is stopped at once, messages are pumped, the player freed and the
// flag cleared, also when an error is raised on the way. Returns the
// milliseconds the device had played when it was stopped (0 when it did not start).
uint32_t PlayBeep(TWaveImage wave, int device, DWORD cutOffMs = kBeepCutOffMs);

// Commands 262 and 264 with parameter 1: the named resource of the kernel
// library on the kernel's output device.
void PlayBeepResource(const char* resource);

}  // namespace vl
