// The sound shaping of the output fill path: band filter, equaliser and
// silence test per decoded block of a mono 11025 Hz file, as a fraction of
// real time. Prints figures; asserts nothing.
#include "soundkernel/uTools.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace {

double Now() {
    static LARGE_INTEGER f = [] { LARGE_INTEGER v; QueryPerformanceFrequency(&v); return v; }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / f.QuadPart;
}

// A minute of speech-like sound: a wandering voice with harmonics and noise.
std::vector<int16_t> Speech(int samples, double rate) {
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 300);
    std::vector<int16_t> x(samples);
    double phase = 0;
    for (int i = 0; i < samples; ++i) {
        const double f0 = 140 + 30 * std::sin(2 * std::numbers::pi * 0.7 * i / rate);
        phase += 2 * std::numbers::pi * f0 / rate;
        double v = 0;
        for (int h = 1; h <= 12; ++h) v += 4000.0 / h * std::sin(h * phase);
        x[i] = static_cast<int16_t>(std::clamp(v + noise(rng), -32768.0, 32767.0));
    }
    return x;
}

void Run(const char* name, int blockSamples, double rate) {
    const int readBlockBytes = blockSamples * 2;
    auto sound = Speech(static_cast<int>(rate * 60), rate);

    vl::TSpectrumWork work(blockSamples);
    vl::TFilterRecord filter{1, vl::FrequencyToBin(200, rate, readBlockBytes),
                             vl::FrequencyToBin(300, rate, readBlockBytes),
                             vl::FrequencyToBin(3400, rate, readBlockBytes),
                             vl::FrequencyToBin(4000, rate, readBlockBytes), 0};
    vl::TEqualizerTable eq{};
    eq.on = 1;
    const int points[][2] = {{250, -3}, {1000, 2}, {2000, 4}, {3000, 2}, {5000, -5}};
    for (auto& p : points) eq.pairs[eq.count++] = {vl::FrequencyToBin(p[0], rate, readBlockBytes), p[1]};
    vl::TEqualizerCurve curve;

    std::vector<int16_t> block(blockSamples);
    const int blocksPerPass = static_cast<int>(sound.size()) / blockSamples;
    auto pass = [&] {
        int sounding = 0;
        for (int b = 0; b < blocksPerPass; ++b) {
            std::copy_n(sound.begin() + static_cast<size_t>(b) * blockSamples, blockSamples, block.begin());
            vl::SampleFilter(work, filter, block.data(), readBlockBytes);
            vl::Equalizer(work, eq, curve, block.data(), readBlockBytes);
            sounding += vl::SilenceTest(block.data(), blockSamples);
        }
        return sounding;
    };
    pass();  // warm-up

    const int passes = 10;  // ten minutes of sound
    int sounding = 0;
    const double t0 = Now();
    for (int p = 0; p < passes; ++p) sounding += pass();
    const double seconds = Now() - t0;

    const double blocks = double(passes) * blocksPerPass;
    const double audioSeconds = blocks * blockSamples / rate;
    const double perBlockUs = seconds / blocks * 1e6;
    const double msPerAudioSecond = seconds / audioSeconds * 1000;
    std::printf("fill shaping, %s: block %d samples, transform %d points\n", name, blockSamples, work.Length());
    std::printf("  filter + equaliser + silence test: %.1f us per block, %.3f ms per second of sound,"
                " %.4f %% of real time (target below 1 %%)\n",
                perBlockUs, msPerAudioSecond, msPerAudioSecond / 10.0);
    std::printf("  (%.0f s of sound in %.3f s; %d of %.0f blocks sounding)\n", audioSeconds, seconds, sounding, blocks);
}

}  // namespace

int main() {
    Run("mono 11025 Hz PCM", 2048, 11025);
    Run("mono 11025 Hz GSM 6.10", 2080, 11025);
    return 0;
}
