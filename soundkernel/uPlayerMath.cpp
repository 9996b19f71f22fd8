/*
 * Implements the player arithmetic as free functions over plain buffers and numbers, keeping no
 * state between calls; CopyWithVolume builds up the sum and frame count that OutputLevelFor turns
 * into a level.
 */
#include "soundkernel/uPlayerMath.h"

#include <cmath>
#include <cstdlib>

namespace vl {

int16_t ScaleSample(int16_t sample, double factor) {
    double v = std::nearbyint(sample * factor);
    // nearbyint rounds to nearest even in the default mode, so the range test sees the rounded
    // product.
    if (v > 32767 || v < -32768) return sample > 0 ? 32767 : -32768;
    return static_cast<int16_t>(v);
}

uint32_t CopyWithVolume(const int16_t* in, uint32_t inBytes, bool stereoFile, double factor, int16_t* out,
                        int64_t& sumAbsLeft, int32_t& frames) {
    const uint32_t samples = inBytes / 2;
    if (stereoFile) {
        // Whole frames only: with an odd sample count the last sample is neither copied nor
        // counted, and the return agrees, e.g. 5 samples give 5 / 2 x 4 = 8 bytes.
        for (uint32_t i = 0; i + 1 < samples; i += 2) {
            out[i] = ScaleSample(in[i], factor);
            out[i + 1] = ScaleSample(in[i + 1], factor);
            sumAbsLeft += std::abs(int32_t(out[i]));
            ++frames;
        }
        return samples / 2 * 4;
    }
    // Each mono sample fills a whole stereo frame, so out needs room for 2 x inBytes bytes.
    for (uint32_t i = 0; i < samples; ++i) {
        int16_t v = ScaleSample(in[i], factor);
        out[2 * i] = v;
        out[2 * i + 1] = v;
        sumAbsLeft += std::abs(int32_t(v));
        ++frames;
    }
    return samples * 4;
}

int32_t OutputLevelFor(int64_t sumAbsLeft, int32_t frames) {
    double average = frames > 0 ? double(sumAbsLeft) / frames : 0;
    // Taking 1 keeps pow away from 0 and gives the floor level: 1 ^ 0.4166 = 1, so -99.
    if (average == 0) average = 1;
    return static_cast<int32_t>(std::nearbyint(std::pow(average, 0.4166))) - 100;
}

int32_t InputLevelFor(const int16_t* samples, uint32_t count) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) sum += std::abs(int32_t(samples[i]));
    double average = count ? double(sum) / count : 0;
    if (average == 0) average = 1;
    // The cube root is rounded before scaling, so levels move in steps: 10 x 2.5 = 25, 11 x 2.5 =
    // 27.5 -> 28.
    double cube = std::nearbyint(std::pow(average, 0.3333));
    return static_cast<int32_t>(std::nearbyint(cube * 2.5)) - 100;
}

double SpoolSpeed(int32_t spoolStep, int32_t accelerationCount) {
    return spoolStep * 0.01 * accelerationCount + 1.1;
}

uint32_t SnippetBytes(uint32_t n, double speed) {
    if (speed <= 0) return n;
    uint32_t b = static_cast<uint32_t>(std::nearbyint(n / speed));
    // Up to whole 4-byte stereo frames: 4096 / 1.3 = 3150.8 -> 3151 -> 3152.
    return (b + 3) / 4 * 4;
}

double BlockDurationMs(uint32_t readBlock, int channels, double sampleRate) {
    if (channels <= 0 || sampleRate <= 0) return 0;
    // Two bytes per sample: 4096 mono bytes at 11025 Hz last 4096 x 1000 / 22050 = 185.8 ms.
    return double(readBlock) / channels * 1000.0 / (2 * sampleRate);
}

}  // namespace vl
