/*
 * Thin wrappers over the Windows waveform mixer API. They open a mixer by id, find the mixer id of
 * a device, locate the volume control of one source line under a destination line, and read or
 * write that control as a single uniform channel. On an API error each returns nullptr, -1, false
 * or 0 in place of the error code.
 */
#include "recorder/modMixer.h"

namespace vlpc {

HMIXER OpenMixer(UINT mixerId) {
    HMIXER h = nullptr;
    if (mixerOpen(&h, mixerId, 0, 0, MIXER_OBJECTF_MIXER) != MMSYSERR_NOERROR) return nullptr;
    return h;
}

int GetMixerIdOfDevice(UINT deviceNumber, DWORD objectFlag) {
    UINT id = 0;
    // The device number itself is passed as the HMIXEROBJ, and mixerGetID reads it according to
    // objectFlag.
    if (mixerGetID(reinterpret_cast<HMIXEROBJ>(static_cast<UINT_PTR>(deviceNumber)), &id, objectFlag) !=
        MMSYSERR_NOERROR)
        return -1;
    return static_cast<int>(id);
}

namespace {
// This asks for exactly one control of volume type on the line. The control is cleared and its
// cbStruct set first, because the API checks the structure sizes.
bool VolumeControlOfLine(HMIXER mixer, DWORD lineId, MIXERCONTROLA& control) {
    MIXERLINECONTROLSA lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = lineId;
    lc.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
    lc.cControls = 1;
    lc.cbmxctrl = sizeof control;
    lc.pamxctrl = &control;
    control = MIXERCONTROLA{};
    control.cbStruct = sizeof control;
    return mixerGetLineControlsA(reinterpret_cast<HMIXEROBJ>(mixer), &lc,
                                 MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) == MMSYSERR_NOERROR;
}
}  // namespace

bool GetMixerVolumeControl(HMIXER mixer, DWORD destinationType, DWORD sourceType, MIXERCONTROLA& control) {
    if (!mixer) return false;
    MIXERLINEA dest{};
    dest.cbStruct = sizeof dest;
    dest.dwComponentType = destinationType;
    if (mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &dest,
                          MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
        return false;
    // The loop walks the destination's connections by source index and skips any source whose info
    // query fails. The first source of the wanted type decides, so if it has no volume control the
    // result is false and later sources are not tried.
    for (DWORD i = 0; i < dest.cConnections; ++i) {
        MIXERLINEA src{};
        src.cbStruct = sizeof src;
        src.dwDestination = dest.dwDestination;
        src.dwSource = i;
        if (mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &src,
                              MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR)
            continue;
        if (src.dwComponentType == sourceType) return VolumeControlOfLine(mixer, src.dwLineID, control);
    }
    return false;
}

// This pairs the speakers destination with the wave-out source.
bool GetMixerOutputControl(HMIXER mixer, MIXERCONTROLA& control) {
    return GetMixerVolumeControl(mixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                                 MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, control);
}

unsigned GetMixerControlValue(HMIXER mixer, const MIXERCONTROLA& control, bool* ok) {
    MIXERCONTROLDETAILS_UNSIGNED v{};
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = control.dwControlID;
    d.cChannels = 1;  // uniform
    d.cbDetails = sizeof v;
    d.paDetails = &v;
    // A null mixer stops before the API call. Without ok, a failure looks the same as a real value
    // of 0.
    bool good = mixer && mixerGetControlDetailsA(reinterpret_cast<HMIXEROBJ>(mixer), &d,
                                                 MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) ==
                             MMSYSERR_NOERROR;
    if (ok) *ok = good;
    return good ? v.dwValue : 0;
}

bool SetMixerControlValue(HMIXER mixer, const MIXERCONTROLA& control, unsigned value) {
    if (!mixer) return false;
    // The value is clamped to the control's bounds. For example, with bounds of 0 to 65535, a
    // value of 70000 is sent as 65535.
    if (value < control.Bounds.dwMinimum) value = control.Bounds.dwMinimum;
    if (value > control.Bounds.dwMaximum) value = control.Bounds.dwMaximum;
    MIXERCONTROLDETAILS_UNSIGNED v{};
    v.dwValue = value;
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = control.dwControlID;
    d.cChannels = 1;
    d.cbDetails = sizeof v;
    d.paDetails = &v;
    return mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &d,
                                  MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

}  // namespace vlpc
