// The arithmetic of the audio player's fill and take callbacks, apart from
// any device: volume with clipping, mono to stereo, levels, spool speeds.
#pragma once

#include <cstdint>

namespace vl {

// sample x factor, clipped to 16 bits: beyond the range a positive sample
// gives 32767, any other -32768.
int16_t ScaleSample(int16_t sample, double factor);

// Copies a decoded PCM block into an output buffer with the volume factor.
// Stereo files frame by frame (output bytes = inBytes); mono files put every
// sample on both channels (output bytes = 2 x inBytes). Adds the absolute
// left values to sumAbsLeft and the frames to frames. Returns the output bytes.
uint32_t CopyWithVolume(const int16_t* in, uint32_t inBytes, bool stereoFile, double factor, int16_t* out,
                        int64_t& sumAbsLeft, int32_t& frames);

// Output level: average := sum / frames (1 when that is 0 or there are no
// frames); round(average ^ 0.4166) - 100.
int32_t OutputLevelFor(int64_t sumAbsLeft, int32_t frames);
// Input level of a recorded 16-bit mono block: average absolute sample (1
// when 0); round(round(average ^ 0.3333) x 2.5) - 100.
int32_t InputLevelFor(const int16_t* samples, uint32_t count);

// Spool speed after the acceleration counter's steps: step x 0.01 x count + 1.1.
double SpoolSpeed(int32_t spoolStep, int32_t accelerationCount);
// Bytes of a spooling snippet: round(n / speed), rounded up to a multiple of 4.
uint32_t SnippetBytes(uint32_t n, double speed);
// Milliseconds of one read block: bytes / channels x 1000 / (2 x rate).
double BlockDurationMs(uint32_t readBlock, int channels, double sampleRate);

}  // namespace vl
