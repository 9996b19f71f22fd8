/*
 * Finds a PCM wave in the resources of the module holding this code and plays it once, writing
 * each mono sample to both stereo channels, then cuts it off after a fixed time. Setup makes Fill
 * the output's fill callback, locates the sample bytes after the first "data" tag and sizes the
 * device buffer to hold the whole sound. Fill hands over everything in one call and afterwards
 * reports nothing left. PlayBeep sets the beep flag for its whole run, starts the output, sleeps,
 * reads the device position, stops and pumps messages.
 */
#include "soundkernel/TVLBeepPlayer.h"

#include "soundkernel/libshared/uVar.h"
#include "soundkernel/uAudioMain.h"
#include "soundkernel/uKernelState.h"

#include <algorithm>
#include <cstring>

namespace vl {

HMODULE KernelModule() {
    // The allocation base of our own code is the module it was loaded with
    // (the DLL, or the program the kernel is linked into).
    MEMORY_BASIC_INFORMATION m{};
    // The allocation base of the region containing this function's code is the base of the module
    // that loaded it, which serves as its HMODULE.
    VirtualQuery(reinterpret_cast<const void*>(&KernelModule), &m, sizeof m);
    return static_cast<HMODULE>(m.AllocationBase);
}

TWaveImage FindWaveResource(const char* name, HMODULE module) {
    // A missing resource, a failed load or lock, or a zero size each give the default image (null
    // bytes, size 0).
    HRSRC r = FindResourceA(module, name, "WAVE");
    if (!r) return {};
    HGLOBAL g = LoadResource(module, r);
    const DWORD size = SizeofResource(module, r);
    const void* p = g ? LockResource(g) : nullptr;
    if (!p || size == 0) return {};
    return {static_cast<const uint8_t*>(p), size};
}

TVLBeepPlayer::TVLBeepPlayer(int sound, int device) {
    Setup(FindWaveResource(sound == 0 ? "WaveBeep" : "WaveBeep1"), device);
}

TVLBeepPlayer::TVLBeepPlayer(TWaveImage wave, int device) { Setup(wave, device); }

void TVLBeepPlayer::Setup(TWaveImage wave, int device) {
    output_ = std::make_unique<TAudioOut>();
    // The callback captures this, so the destructor resets output_ first instead of leaving it to
    // member order, which would destroy it last.
    output_->SetOnFill([this](char* b, uint32_t& len, bool& spool, uint32_t& end) { return Fill(b, len, spool, end); });

    // The sound data follows the first "data" and its size; the size is
    // believed only as far as the image reaches.
    if (wave.bytes && wave.size >= 8) {
        // The scan goes byte by byte and needs 8 readable bytes per match; in a plain 44-byte
        // header "data" sits at offset 36, so the sound starts at 44.
        for (uint32_t i = 0; i + 8 <= wave.size; ++i) {
            if (std::memcmp(wave.bytes + i, "data", 4) != 0) continue;
            uint32_t n;
            std::memcpy(&n, wave.bytes + i + 4, 4);
            data_ = wave.bytes + i + 8;
            // A declared size of 1<<30 with 200 bytes left in the image gives left_ = 200.
            left_ = std::min(n, wave.size - (i + 8));
            // 201 bytes become 200.
            left_ -= left_ % 2;  // whole samples
            break;
        }
    }

    output_->SetSamplesPerSec(11025);
    output_->SetBits(16);
    output_->Pause(false);
    output_->SetBufferCount(4);
    output_->SetDeviceNumber(device);
    // Each 2-byte mono sample becomes 4 stereo bytes, so 600 data bytes need a 1200-byte buffer
    // and one buffer holds the whole sound.
    output_->SetBufferSize(2 * left_);
    output_->SetStereo(true);
}

TVLBeepPlayer::~TVLBeepPlayer() { output_.reset(); }

bool TVLBeepPlayer::Fill(char* buffer, uint32_t& length, bool& spooling, uint32_t& endPositionMs) {
    spooling = false;
    endPositionMs = 0;
    if (left_ == 0 || !data_) {
        length = 0;
        return false;
    }
    const uint32_t capacity = length;
    // With left_ 600 and capacity 1200: min(300, 300) = 300 samples.
    const uint32_t samples = std::min(left_ / 2, capacity / 4);
    auto* out = reinterpret_cast<int16_t*>(buffer);
    for (uint32_t i = 0; i < samples; ++i) {
        int16_t s;
        // data_ sits at an arbitrary offset in the image, so samples are copied rather than read
        // through an int16_t pointer.
        std::memcpy(&s, data_ + 2 * i, 2);
        out[2 * i] = s;
        out[2 * i + 1] = s;
    }
    length = samples * 4;
    left_ = 0;  // the sound plays once
    return true;
}

uint32_t PlayBeep(TWaveImage wave, int device, DWORD cutOffMs) {
    // The guard clears the flag on every exit, including exceptions; being declared before player,
    // it is destroyed after player is freed.
    struct Flag {
        Flag() { SetBeepPlaying(true); }
        ~Flag() { SetBeepPlaying(false); }
    } flag;
    uint32_t playedMs = 0;
    auto player = std::make_unique<TVLBeepPlayer>(wave, device);
    if (player->Output().Start()) {
        Sleep(cutOffMs);
        MMTIME t{};
        t.wType = TIME_BYTES;
        // TIME_BYTES is checked again because a device may answer in another format. For 16-bit
        // stereo at 11025 Hz the rate is 44100 bytes/s, so 4410 bytes give 100 ms.
        if (waveOutGetPosition(player->Output().Handle(), &t, sizeof t) == MMSYSERR_NOERROR && t.wType == TIME_BYTES)
            playedMs = static_cast<uint32_t>(uint64_t(t.u.cb) * 1000 / player->Output().Format().nAvgBytesPerSec);
    }
    // Stopping runs whether or not Start succeeded.
    player->Output().StopAtOnce();
    PumpMessages();
    return playedMs;
}

void PlayBeepResource(const char* resource) {
    PlayBeep(FindWaveResource(resource), Kernel().outputDevice);
}

}  // namespace vl
