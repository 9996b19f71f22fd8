// Wrappers of the sound-kernel calls used outside the verb dispatcher.
// Numbers travel as text in the user's regional format.
#pragma once

#include <cstdint>

namespace vlpc {

void SetPlaybackRate(double value);
double GetAudioPosition();              // ms (query 1)
void SetAudioPosition(double positionMs);  // 20 "0", then 7 with the position
double GetAudioTimeMs();                // Duration of the record x 1000
int32_t GetAudioState();                // query 3

}  // namespace vlpc
