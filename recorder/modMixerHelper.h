// Microphone and speaker volume in percent, and the microphone volume of the
// settings key InputVolume applied at start and put back at the end.
#pragma once

#include <string>

namespace vlpc {

// One volume control, in its own units.
class IVolumeControl {
public:
    virtual ~IVolumeControl() = default;
    virtual bool Read(unsigned& value) = 0;
    virtual bool Write(unsigned value) = 0;
    virtual unsigned Minimum() = 0;
    virtual unsigned Maximum() = 0;
};

// Percent and control units, one rule both ways (clamped to 0..100 and the bounds).
unsigned PercentToUnits(double percent, unsigned minimum, unsigned maximum);
double UnitsToPercent(unsigned units, unsigned minimum, unsigned maximum);

// The start-up volume rule over one control: keeps the value found at start
// (in control units, so it is put back exactly) and the value it set.
class InputVolumeKeeper {
public:
    static constexpr double kNone = 99999;  // InputVolume when no volume is wanted
    // Remembers the start value; sets percent when it is not kNone.
    void Apply(IVolumeControl& control, double percent, int deviceNumber);
    // Puts the start value back unless the user changed the volume meanwhile
    // or the input device is another one now.
    void Restore(IVolumeControl& control, double percent, int deviceNumber);
    bool HasStart() const { return haveStart_; }
    unsigned StartValue() const { return start_; }

private:
    bool haveStart_ = false;
    bool haveSet_ = false;
    unsigned start_ = 0;
    unsigned set_ = 0;
    int device_ = -1;
};

int InitInputMixer(int waveInDevice);    // percent, -1 on failure
double GetInputVolumePercent();
bool SetInputVolumePercent(double percent);
int InitOutputMixer(int waveOutDevice);  // percent, -1 on failure
double GetOutputVolumePercent();
bool SetOutputVolumePercent(double percent);
// The settings key InputVolume as a percent: kNone when the text is not a
// number (an unreadable value keeps the volume the microphone has).
double InputVolumeFromText(const std::string& text);
// Start-up and shut-down: the settings key InputVolume (percent; "99999" none).
void InitInputVolume();
void RestoreInputVolume();

}  // namespace vlpc
