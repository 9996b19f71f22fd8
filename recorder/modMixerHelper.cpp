/*
 * Converts between percent and a mixer control's own units, wraps the Windows mixer's microphone
 * and speaker volume controls behind IVolumeControl, and applies the InputVolume setting to the
 * microphone at start, putting the earlier value back at the end. InitInputVolume finds the
 * preferred record device and opens its mixer line into g_input. It then lets g_keeper remember
 * the start value and set the wanted one. RestoreInputVolume later hands g_keeper the device in
 * use then, so it only has an effect after InitInputVolume.
 */
#include "recorder/modMixerHelper.h"

#include "recorder/modIni.h"
#include "recorder/modMixer.h"
#include "recorder/modText.h"
#include "recorder/modWaveDevices.h"
#include "recorder/vleValues.h"

#include <cmath>
#include <cstdlib>

namespace vlpc {

// Clamps percent to 0..100 and rounds to the nearest unit: 80 % of 0..65535 gives 52428, 50 % of
// 100..300 gives 100 + 100 = 200, and 50 % of 0..65535 rounds 32767.5 up to 32768.
unsigned PercentToUnits(double percent, unsigned minimum, unsigned maximum) {
    if (percent < 0) percent = 0;
    if (percent > 100) percent = 100;
    double span = static_cast<double>(maximum) - minimum;
    return minimum + static_cast<unsigned>(std::lround(percent * span / 100.0));
}

// An empty or inverted range gives 0 instead of dividing by zero, and units below the minimum
// count as the minimum; 32768 of 0..65535 comes back as about 50.0008.
double UnitsToPercent(unsigned units, unsigned minimum, unsigned maximum) {
    if (maximum <= minimum) return 0;
    if (units < minimum) units = minimum;
    return (static_cast<double>(units) - minimum) * 100.0 / (static_cast<double>(maximum) - minimum);
}

// The start value is read first and kept in control units, so Restore can put it back exactly.
// When that read fails nothing is written and Restore later does nothing; haveSet_ turns true only
// after a successful write.
void InputVolumeKeeper::Apply(IVolumeControl& control, double percent, int deviceNumber) {
    haveStart_ = control.Read(start_);
    haveSet_ = false;
    device_ = deviceNumber;
    if (percent == kNone || !haveStart_) return;
    unsigned units = PercentToUnits(percent, control.Minimum(), control.Maximum());
    if (control.Write(units)) {
        haveSet_ = true;
        set_ = units;
    }
}

// The setting is read again at shut-down, so a key emptied in the meantime also means nothing is
// put back. A current value equal to neither the start value nor the value Apply set means someone
// else moved it.
void InputVolumeKeeper::Restore(IVolumeControl& control, double percent, int deviceNumber) {
    if (percent == kNone || !haveStart_ || !haveSet_) return;
    if (deviceNumber != device_) return;
    unsigned now = 0;
    if (!control.Read(now)) return;
    if (now != start_ && now != set_) return;  // the user moved it: leave it
    control.Write(start_);
}

namespace {
// Mixer control seen as IVolumeControl; ok gates Read and Write, so a line whose control was not
// found reports failure instead of using an empty MIXERCONTROLA.
struct MixerLine : IVolumeControl {
    HMIXER mixer = nullptr;
    MIXERCONTROLA control{};
    bool ok = false;
    bool Read(unsigned& v) override {
        bool good = false;
        v = GetMixerControlValue(mixer, control, &good);
        return ok && good;
    }
    bool Write(unsigned v) override { return ok && SetMixerControlValue(mixer, control, v); }
    unsigned Minimum() override { return control.Bounds.dwMinimum; }
    unsigned Maximum() override { return control.Bounds.dwMaximum; }
    void Close() {
        if (mixer) mixerClose(mixer);
        mixer = nullptr;
        ok = false;
    }
};

// Module-wide state: the two mixer lines, the keeper of the microphone start value, and the
// wave-in device chosen at start, which RestoreInputVolume falls back on.
MixerLine g_input;
MixerLine g_output;
InputVolumeKeeper g_keeper;
int g_inputDevice = -1;

// Closes the line first, so calling it again leaves one open mixer. Returns the current volume as
// a rounded percent, or -1 when the device has no mixer, the mixer does not open, the volume
// control is not found or the first read fails.
int InitLine(MixerLine& line, int device, DWORD objectFlag, DWORD dest, DWORD src) {
    line.Close();
    int id = GetMixerIdOfDevice(static_cast<UINT>(device), objectFlag);
    if (id < 0) return -1;
    line.mixer = OpenMixer(static_cast<UINT>(id));
    if (!line.mixer) return -1;
    line.ok = GetMixerVolumeControl(line.mixer, dest, src, line.control);
    if (!line.ok) {
        line.Close();
        return -1;
    }
    unsigned v = 0;
    if (!line.Read(v)) return -1;
    return static_cast<int>(std::lround(UnitsToPercent(v, line.Minimum(), line.Maximum())));
}

// A failed read gives 0, the same as a real 0 %.
double PercentOf(MixerLine& line) {
    unsigned v = 0;
    if (!line.Read(v)) return 0;
    return UnitsToPercent(v, line.Minimum(), line.Maximum());
}

double InputVolumeSetting() { return InputVolumeFromText(ReadKey(ini::InputVolume)); }
}  // namespace

// Blanks are trimmed and a decimal comma is accepted. The whole text must parse as one number, and
// NaN is refused. "12,5" gives 12.5, while "50%" and "-" stop strtod early and give kNone; "99999"
// parses to kNone itself.
double InputVolumeFromText(const std::string& text) {
    std::string t = TrimBlanks(text);
    for (char& c : t)
        if (c == ',') c = '.';
    if (t.empty()) return InputVolumeKeeper::kNone;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || v != v) return InputVolumeKeeper::kNone;
    return v;
}

int InitInputMixer(int waveInDevice) {
    return InitLine(g_input, waveInDevice, MIXER_OBJECTF_WAVEIN, MIXERLINE_COMPONENTTYPE_DST_WAVEIN,
                    MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE);
}
double GetInputVolumePercent() { return PercentOf(g_input); }
bool SetInputVolumePercent(double percent) {
    return g_input.Write(PercentToUnits(percent, g_input.Minimum(), g_input.Maximum()));
}

int InitOutputMixer(int waveOutDevice) {
    return InitLine(g_output, waveOutDevice, MIXER_OBJECTF_WAVEOUT, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS,
                    MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
}
double GetOutputVolumePercent() { return PercentOf(g_output); }
bool SetOutputVolumePercent(double percent) {
    return g_output.Write(PercentToUnits(percent, g_output.Minimum(), g_output.Maximum()));
}

// The result of InitInputMixer is not checked: when no control opened, Apply's read fails and the
// keeper stays inert.
void InitInputVolume() {
    g_inputDevice = GetWaveInDeviceIndex(GetPreferredRecordDevice());
    InitInputMixer(g_inputDevice);
    g_keeper.Apply(g_input, InputVolumeSetting(), g_inputDevice);
}

void RestoreInputVolume() {
    // The input device the recorder uses now; the options panel may have chosen another.
    int now = vle.InputDeviceIndex >= 0 ? vle.InputDeviceIndex : g_inputDevice;
    g_keeper.Restore(g_input, InputVolumeSetting(), now);
}

}  // namespace vlpc
