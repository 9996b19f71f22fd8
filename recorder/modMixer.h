// The Windows mixer: open a mixer, find a line's volume control, read and set it.
#pragma once

#include <windows.h>
#include <mmsystem.h>

namespace vlpc {

HMIXER OpenMixer(UINT mixerId);  // 0 on failure
// Mixer id of a wave device (objectFlag MIXER_OBJECTF_WAVEIN / _WAVEOUT); -1 on failure.
int GetMixerIdOfDevice(UINT deviceNumber, DWORD objectFlag);
// Volume control of the first source line of sourceType on the destination
// line of destinationType.
bool GetMixerVolumeControl(HMIXER mixer, DWORD destinationType, DWORD sourceType, MIXERCONTROLA& control);
// The speaker destination's wave-out source.
bool GetMixerOutputControl(HMIXER mixer, MIXERCONTROLA& control);
// Value of one channel; 0 on failure (ok reports it).
unsigned GetMixerControlValue(HMIXER mixer, const MIXERCONTROLA& control, bool* ok = nullptr);
// Clamped to the control's bounds.
bool SetMixerControlValue(HMIXER mixer, const MIXERCONTROLA& control, unsigned value);

}  // namespace vlpc
