// The output fill path of a mono 11025 Hz dictation with the band filter and
// the equaliser on, as a fraction of real time: first the whole fill callback
// of the player (read, filter, equaliser, volume, stereo copy, level), then
// the shaping alone per decoded block. Prints figures; asserts nothing.
#include "soundkernel/AudioIO.h"
#include "soundkernel/TVLAudioPlayer.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/testing/BenchClock.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/uAudioMain.h"
#include "soundkernel/uTools.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace {

using vl::test::Now;

// A minute of speech-like sound: a wandering voice with harmonics and noise.
std::vector<int16_t> Speech(int samples, double rate) {
    // The fixed seed makes every run and every block size shape the same sound.
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0, 300);
    std::vector<int16_t> x(samples);
    double phase = 0;
    for (int i = 0; i < samples; ++i) {
        // The fundamental wanders between 110 and 170 Hz at 0.7 Hz. Accumulating the phase keeps
        // the wave continuous as the frequency changes.
        const double f0 = 140 + 30 * std::sin(2 * std::numbers::pi * 0.7 * i / rate);
        phase += 2 * std::numbers::pi * f0 / rate;
        double v = 0;
        // Twelve harmonics of amplitude 4000 / h can sum past the 16-bit range, hence the clamp
        // below.
        for (int h = 1; h <= 12; ++h) v += 4000.0 / h * std::sin(h * phase);
        x[i] = static_cast<int16_t>(std::clamp(v + noise(rng), -32768.0, 32767.0));
    }
    return x;
}

void Run(const char* name, int blockSamples, double rate) {
    // Bin numbers are computed from the block length in bytes, at 2 bytes per 16-bit sample.
    const int readBlockBytes = blockSamples * 2;
    // One minute of sound, 661,500 samples at 11025 Hz.
    auto sound = Speech(static_cast<int>(rate * 60), rate);

    vl::TSpectrumWork work(blockSamples);
    // The band edges at 200, 300, 3400 and 4000 Hz become bins for this block length, so the same
    // filter gives different bins for 2048 and 2080 samples.
    vl::TFilterRecord filter{1, vl::FrequencyToBin(200, rate, readBlockBytes),
                             vl::FrequencyToBin(300, rate, readBlockBytes),
                             vl::FrequencyToBin(3400, rate, readBlockBytes),
                             vl::FrequencyToBin(4000, rate, readBlockBytes), 0};
    vl::TEqualizerTable eq{};
    eq.on = 1;
    const int points[][2] = {{250, -3}, {1000, 2}, {2000, 4}, {3000, 2}, {5000, -5}};
    // count starts at 0 because eq was value-initialised, and it rises once for each of the five
    // points.
    for (auto& p : points) eq.pairs[eq.count++] = {vl::FrequencyToBin(p[0], rate, readBlockBytes), p[1]};
    vl::TEqualizerCurve curve;

    std::vector<int16_t> block(blockSamples);
    // Integer division drops the tail: 661,500 / 2048 gives 322 blocks, and 661,500 / 2080 gives
    // 318.
    const int blocksPerPass = static_cast<int>(sound.size()) / blockSamples;
    auto pass = [&] {
        int sounding = 0;
        for (int b = 0; b < blocksPerPass; ++b) {
            // The filter and equaliser work on the block in place, so each block is copied fresh
            // and every pass shapes the unaltered sound.
            std::copy_n(sound.begin() + static_cast<size_t>(b) * blockSamples, blockSamples, block.begin());
            vl::SampleFilter(work, filter, block.data(), readBlockBytes);
            vl::Equalizer(work, eq, curve, block.data(), readBlockBytes);
            // The summed results are returned and printed, so the silence test's work ends in a
            // value that is used.
            sounding += vl::SilenceTest(block.data(), blockSamples);
        }
        return sounding;
    };
    // The untimed first pass keeps one-time setup costs out of the figures.
    pass();  // warm-up

    const int passes = 10;  // ten minutes of sound
    int sounding = 0;
    const double t0 = Now();
    for (int p = 0; p < passes; ++p) sounding += pass();
    const double seconds = Now() - t0;

    const double blocks = double(passes) * blocksPerPass;
    // The tail is dropped, so the figure is just under ten minutes: 10 * 322 * 2048 / 11025 is
    // about 598 s.
    const double audioSeconds = blocks * blockSamples / rate;
    const double perBlockUs = seconds / blocks * 1e6;
    const double msPerAudioSecond = seconds / audioSeconds * 1000;
    std::printf("fill shaping, %s: block %d samples, transform %d points\n", name, blockSamples, work.Length());
    std::printf("  filter + equaliser + silence test: %.1f us per block, %.3f ms per second of sound,"
                " %.4f %% of real time (target below 1 %%)\n",
                perBlockUs, msPerAudioSecond, msPerAudioSecond / 10.0);
    std::printf("  (%.0f s of sound in %.3f s; %d of %.0f blocks sounding)\n", audioSeconds, seconds, sounding, blocks);
}

// Writes the same band filter and five equaliser points as Run into the kernel returned by
// Kernel(), switched on or off together. Clearing equalizer first resets count to 0, so repeated
// calls do not add further pairs.
void SetShaping(vl::TKernel& k, double rate, int readBlockBytes, bool on) {
    k.filter = {on ? 1 : 0, vl::FrequencyToBin(200, rate, readBlockBytes), vl::FrequencyToBin(300, rate, readBlockBytes),
                vl::FrequencyToBin(3400, rate, readBlockBytes), vl::FrequencyToBin(4000, rate, readBlockBytes), 0};
    k.equalizer = {};
    k.equalizer.on = on ? 1 : 0;
    const int points[][2] = {{250, -3}, {1000, 2}, {2000, 4}, {3000, 2}, {5000, -5}};
    for (auto& p : points)
        k.equalizer.pairs[k.equalizer.count++] = {vl::FrequencyToBin(p[0], rate, readBlockBytes), p[1]};
}

// The player's fill callback over a whole file, as the output device would call it.
void RunFillPath() {
    const std::string path = vl::test::Here("fill_bench.wav");
    const int minutes = 10;
    auto sound = Speech(11025 * 60, 11025);
    {
        vl::TFileStream f(path, vl::TFileStream::fmCreate);
        auto h = vl::MakeSoundHeader(1, 11025);
        // The header claims ten copies of the minute: 661,500 * 2 * 10 = 13,230,000 bytes, which
        // the loop below writes.
        vl::test::SetSizes(h, static_cast<uint32_t>(sound.size() * 2 * minutes));
        f.WriteAll(h.data(), static_cast<int32_t>(h.size()));
        for (int m = 0; m < minutes; ++m) f.WriteAll(sound.data(), static_cast<int32_t>(sound.size() * 2));
    }

    vl::TSyncHelper helper;
    vl::TKernel& k = vl::Kernel();
    // Off first, then on. Each pass builds a fresh player, so both read the file from its start.
    for (bool on : {false, true}) {
        vl::SoundFileInfo info{};
        vl::TVLAudioPlayer player(path, info);
        if (player.resultCode != 0) {
            std::printf("fill path: player could not open the file (%d)\n", player.resultCode);
            return;
        }
        // The bins come from the player's readBlock, so they match the block length it reads.
        SetShaping(k, 11025, static_cast<int>(player.readBlock), on);
        std::vector<uint8_t> buffer(player.output->BufferSize());
        double fills = 0;
        const double t0 = Now();
        for (;;) {
            // length is reset to the whole buffer before each call.
            uint32_t length = static_cast<uint32_t>(buffer.size());
            bool spooling = false;
            double end = 0;
            if (!player.FillBuffer(buffer.data(), length, spooling, end)) break;
            ++fills;
        }
        const double seconds = Now() - t0;
        // Each fill is counted as one readBlock of file data, at 22050 bytes per second of sound.
        const double audio = fills * player.readBlock / 22050.0;
        std::printf("fill path, mono 11025 Hz PCM, filter and equaliser %s: %.1f us per buffer of %u bytes,"
                    " %.3f ms per second of sound, %.4f %% of real time%s\n",
                    on ? "on " : "off", seconds / fills * 1e6, static_cast<unsigned>(buffer.size()),
                    seconds / audio * 1000, seconds / audio * 100, on ? " (target below 1 %)" : "");
    }
    // Leaves the kernel's shaping switched off once the measurement is done.
    SetShaping(k, 11025, 4096, false);
    DeleteFileA(path.c_str());
}

}  // namespace

int main() {
    RunFillPath();
    Run("mono 11025 Hz PCM", 2048, 11025);
    // The GSM 6.10 case differs only in its block length of 2080 samples.
    Run("mono 11025 Hz GSM 6.10", 2080, 11025);
    return 0;
}
