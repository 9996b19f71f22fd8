/*
 * Reads the recording and playback devices preferred in the current user's Sound Mapper registry
 * key and turns a device name into a waveIn or waveOut number. Both lookups walk the devices in
 * order and return the index of the first one whose product name matches after trimming, ignoring
 * case.
 */
#include "recorder/modWaveDevices.h"

#include "recorder/modRegistry.h"
#include "recorder/modText.h"

#include <windows.h>
#include <mmsystem.h>

namespace vlpc {

namespace {
const char* kSoundMapper = "Software\\Microsoft\\Multimedia\\Sound Mapper\\";
}

std::string GetPreferredRecordDevice() { return GetRegString(HKEY_CURRENT_USER, kSoundMapper, "Record"); }
std::string GetPreferredPlaybackDevice() { return GetRegString(HKEY_CURRENT_USER, kSoundMapper, "Playback"); }

int GetWaveInDeviceIndex(const std::string& name) {
    std::string want = TrimBlanks(name);
    UINT n = waveInGetNumDevs();
    for (UINT i = 0; i < n; ++i) {
        WAVEINCAPSA caps{};
        // A device whose capabilities cannot be read is skipped, and the search goes on.
        if (waveInGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        if (EqualsNoCase(TrimBlanks(caps.szPname), want)) return static_cast<int>(i);
    }
    // Also -1 when no devices exist.
    return -1;
}

int GetWaveOutDeviceIndex(const std::string& name) {
    std::string want = TrimBlanks(name);
    UINT n = waveOutGetNumDevs();
    for (UINT i = 0; i < n; ++i) {
        WAVEOUTCAPSA caps{};
        if (waveOutGetDevCapsA(i, &caps, sizeof caps) != MMSYSERR_NOERROR) continue;
        if (EqualsNoCase(TrimBlanks(caps.szPname), want)) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace vlpc
