/*
 * Wraps a few sound-kernel calls. Rates and positions go out as regional number text through
 * ForceAudioText, and reads go through ReturnAudio with a text buffer always supplied.
 */
#include "recorder/modSound.h"

#include "recorder/modKernel.h"
#include "recorder/modText.h"
#include "recorder/vleValues.h"

#include <string>

namespace vlpc {

namespace {
// Queries may write texts (file name, device lists): always offer a buffer.
int32_t Query(int32_t q, int32_t* i, double* d) {
    // One static buffer is shared by every query and emptied first, so no text from an earlier
    // call remains.
    static char text[4096];
    text[0] = '\0';
    char* p = text;
    return ReturnAudio(q, i, d, &p, &vle.SoundInfo);
}
}  // namespace

void SetPlaybackRate(double value) {
    std::string t = FormatRegionalNumber(value);
    ForceAudioText(vle.IpcWindowHandle, 11, t, &vle.SoundInfo);
}

double GetAudioPosition() {
    int32_t i = 0;
    double d = 0;
    Query(1, &i, &d);
    return d;
}

void SetAudioPosition(double positionMs) {
    std::string zero = "0";
    ForceAudioText(vle.IpcWindowHandle, 20, zero, &vle.SoundInfo);
    std::string t = FormatRegionalNumber(positionMs);
    ForceAudioText(vle.IpcWindowHandle, 7, t, &vle.SoundInfo);
}

// Reads the stored Duration scaled by 1000; no kernel query is made.
double GetAudioTimeMs() { return vle.SoundInfo.Duration * 1000.0; }

int32_t GetAudioState() {
    int32_t i = 0;
    double d = 0;
    Query(3, &i, &d);
    return i;
}

}  // namespace vlpc
