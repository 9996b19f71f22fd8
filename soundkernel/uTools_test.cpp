// Filter and equaliser on known tones (amplitudes read back from the
// spectrum of the processed block), the two detectors, and blocks larger
// than the default (GSM 6.10: 2080 samples per block, 4160 per recording).
#include "soundkernel/uTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// A block of n samples: amplitude a, c cycles per block.
std::vector<int16_t> Tone(int n, double c, double a, double phase = 0) {
    std::vector<int16_t> x(n);
    for (int i = 0; i < n; ++i) x[i] = static_cast<int16_t>(std::lround(a * std::sin(2 * kPi * c * i / n + phase)));
    return x;
}

// Amplitude of the component with c cycles per block.
double Amplitude(const int16_t* x, int n, double c) {
    std::complex<double> s;
    for (int i = 0; i < n; ++i) s += static_cast<double>(x[i]) * std::polar(1.0, -2 * kPi * c * i / n);
    return 2 * std::abs(s) / n;
}

// Record bin k of a 2048-sample block is k / 2 cycles per block.
double Gain(void (*process)(std::vector<int16_t>&), int recordBin, double a = 10000) {
    auto x = Tone(2048, recordBin / 2.0, a);
    process(x);
    return Amplitude(x.data(), 2048, recordBin / 2.0) / a;
}

TEST(SampleFilter, FactorsAlongTheBand) {
    vl::TFilterRecord f{1, 100, 200, 800, 1000, 0};
    struct { double bin, factor; } cases[] = {
        {0, 0}, {50, 0}, {100, 0}, {150, 0.5}, {199, 0.99}, {200, 1}, {500, 1},
        {800, 1}, {900, 0.5}, {1000, 0}, {1500, 0},
    };
    for (auto& c : cases) EXPECT_NEAR(vl::FilterFactor(f, c.bin), c.factor, 1e-12) << c.bin;

    // Open band: only bin 0 and the top bin go.
    vl::TFilterRecord open{1, 0, 0, 2047, 2047, 0};
    EXPECT_EQ(vl::FilterFactor(open, 0), 0);
    EXPECT_EQ(vl::FilterFactor(open, 1), 1);
    EXPECT_EQ(vl::FilterFactor(open, 2046), 1);
    EXPECT_EQ(vl::FilterFactor(open, 2047), 0);
}

TEST(SampleFilter, OpenBandClearsOnlyBinZeroAndTheTopBinOfTheSpectrum) {
    vl::TSpectrumWork w(2048);
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> d(-8000, 8000);
    std::vector<int16_t> x(2048);
    for (auto& s : x) s = static_cast<int16_t>(d(rng));
    std::vector<float> in(4096, 0.0f), spectrum(4096);
    for (int i = 0; i < 2048; ++i) in[i] = x[i];
    vl::TFFTReal fft(4096);
    fft.Forward(in.data(), spectrum.data());
    fft.Rescale(spectrum.data());

    vl::TFilterRecord f{1, 0, 0, 2047, 2047, 0};
    vl::SampleFilter(w, f, x.data(), 4096);
    const float* out = w.Work2();
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[2048], 0.0f);  // the top (Nyquist) value shares bin 0's slot
    EXPECT_EQ(out[2047], 0.0f);
    EXPECT_EQ(out[2048 + 2047], 0.0f);
    for (int k = 1; k < 2047; ++k) {
        ASSERT_EQ(out[k], spectrum[k]) << k;
        ASSERT_EQ(out[2048 + k], spectrum[2048 + k]) << k;
    }
}

TEST(SampleFilter, TonesInStopRampAndPassBands) {
    static vl::TFilterRecord f;
    struct { int bin; double gain; } cases[] = {
        {40, 0}, {150, 0.5}, {400, 1}, {700, 1}, {900, 0.5}, {1400, 0},
    };
    for (auto& c : cases) {
        f = {1, 100, 200, 800, 1000, 0};
        static vl::TSpectrumWork* work;
        vl::TSpectrumWork w(2048);
        work = &w;
        double g = Gain([](std::vector<int16_t>& x) { vl::SampleFilter(*work, f, x.data(), 4096); }, c.bin);
        EXPECT_NEAR(g, c.gain, 0.02) << "bin " << c.bin;
    }
}

TEST(SampleFilter, OffLeavesTheBlockAndHighBin4IsLoweredOnce) {
    vl::TSpectrumWork w(2048);
    vl::TFilterRecord f{0, 100, 200, 300, 400, 0};
    auto x = Tone(2048, 20, 5000), y = x;
    vl::SampleFilter(w, f, x.data(), 4096);
    EXPECT_EQ(x, y);

    f = {1, 0, 0, 9000, 9000, 7};
    vl::SampleFilter(w, f, x.data(), 4096);
    EXPECT_EQ(f.bin4, 2047);
    EXPECT_EQ(f.field5, 7);
    // A short last block of a file leaves the band as it is.
    f.bin4 = 1500;
    vl::SampleFilter(w, f, x.data(), 200);
    EXPECT_EQ(f.bin4, 1500);
}

TEST(Equalizer, OnePointRisesFromBinZeroAndHalvingCancelsItsDoubling) {
    vl::TEqualizerCurve curve;
    vl::TEqualizerTable t{};
    t.on = 1;
    t.count = 1;
    t.pairs[0] = {100, 10};
    curve.Build(t);
    EXPECT_FLOAT_EQ(vl::EqualizerFactor(curve[0]), 1.0f);
    EXPECT_FLOAT_EQ(vl::EqualizerFactor(curve[50]), 1.5f);
    EXPECT_FLOAT_EQ(vl::EqualizerFactor(curve[100]), 2.0f);
    EXPECT_FLOAT_EQ(vl::EqualizerFactor(-10), 0.0f);

    // In the spectrum: bin 100 of the halved block comes out doubled.
    {
        vl::TSpectrumWork w(2048);
        auto x = Tone(2048, 50, 10000, 0.3);
        std::vector<float> half(4096, 0.0f), spectrum(4096);
        for (int i = 0; i < 2048; ++i) half[i] = static_cast<float>(x[i] / 2);
        vl::TFFTReal fft(4096);
        fft.Forward(half.data(), spectrum.data());
        fft.Rescale(spectrum.data());
        vl::Equalizer(w, t, curve, x.data(), 4096);
        for (int k : {0, 50, 100, 101, 300}) {
            const float want = vl::EqualizerFactor(curve[k]);
            EXPECT_NEAR(w.Work2()[k], want * spectrum[k], 1e-3 + 1e-4 * std::fabs(spectrum[k])) << "re " << k;
            if (k > 0) {
                EXPECT_NEAR(w.Work2()[2048 + k], want * spectrum[2048 + k], 1e-3 + 1e-4 * std::fabs(spectrum[2048 + k]))
                    << "im " << k;
            }
        }
        EXPECT_GT(std::fabs(spectrum[100]) + std::fabs(spectrum[2148]), 1000);
    }

    // On tones away from the step after the last point.
    static vl::TEqualizerTable table;
    static vl::TEqualizerCurve* c;
    table = t;
    c = &curve;
    struct { int bin; double gain; } cases[] = {{50, 0.75}, {20, 0.6}, {400, 0.5}};
    for (auto& k : cases) {
        static vl::TSpectrumWork* work;
        vl::TSpectrumWork w(2048);
        work = &w;
        double g = Gain([](std::vector<int16_t>& x) { vl::Equalizer(*work, table, *c, x.data(), 4096); }, k.bin);
        EXPECT_NEAR(g, k.gain, 0.02) << "bin " << k.bin;
    }
}

TEST(Equalizer, BinsBeyondTheLastPointKeepAnEarlierTable) {
    vl::TEqualizerCurve curve;
    vl::TEqualizerTable t{};
    t.on = 1;
    t.count = 2;
    t.pairs[0] = {100, 10};
    t.pairs[1] = {200, -10};
    curve.Build(t);
    EXPECT_FLOAT_EQ(curve[180], -6.0f);
    t.count = 1;
    curve.Build(t);
    EXPECT_FLOAT_EQ(curve[100], 10.0f);
    EXPECT_FLOAT_EQ(curve[180], -6.0f);
    // A repeated bin or a bin beyond the curve does not fault.
    t.count = 3;
    t.pairs[1] = {100, 5};
    t.pairs[2] = {1 << 30, 0};
    curve.Build(t);
    EXPECT_FLOAT_EQ(curve[100], 5.0f);
}

TEST(Detectors, SilenceIsNeitherSoundNorVoice) {
    std::vector<int16_t> zero(4096, 0);
    int32_t maxEnergy = 0;
    EXPECT_FALSE(vl::SilenceTest(zero.data(), 2048));
    EXPECT_FALSE(vl::VoiceDetector(zero.data(), 4096, 500, maxEnergy));
    EXPECT_EQ(maxEnergy, 0);

    // Dither of one step is still silence; a quiet tone is sound.
    std::mt19937 rng(3);
    std::vector<int16_t> dither(2048);
    for (auto& s : dither) s = static_cast<int16_t>(static_cast<int>(rng() % 3) - 1);
    EXPECT_FALSE(vl::SilenceTest(dither.data(), 2048));
    auto tone = Tone(2048, 100, 300, kPi / 2);
    EXPECT_TRUE(vl::SilenceTest(tone.data(), 2048));
    EXPECT_FALSE(vl::SilenceTest(tone.data(), 1));
}

// Speech-like: harmonics of a 150 Hz voice at 11025 Hz with falling strength.
std::vector<int16_t> Speech(int n, double a) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> phase(0, 2 * kPi);
    std::vector<double> acc(n, 0.0);
    for (int h = 1; h <= 20; ++h) {
        double p = phase(rng);
        for (int i = 0; i < n; ++i) acc[i] += a / h * std::sin(2 * kPi * 150 * h * i / 11025.0 + p);
    }
    std::vector<int16_t> x(n);
    for (int i = 0; i < n; ++i) x[i] = static_cast<int16_t>(std::lround(acc[i]));
    return x;
}

TEST(Detectors, LowerVoiceThresholdAcceptsQuieterSpeech) {
    // Find a level whose energy lies between the thresholds of steps 1 and 3.
    double a = 1;
    while (vl::VoiceEnergy(Speech(4096, a).data(), 4096) <= 450 && a < 20000) a *= 1.05;
    auto quiet = Speech(4096, a);
    int64_t e = vl::VoiceEnergy(quiet.data(), 4096);
    ASSERT_GT(e, 400);
    ASSERT_LE(e, 600);

    int32_t maxEnergy = 0;
    EXPECT_TRUE(vl::VoiceDetector(quiet.data(), 4096, 400, maxEnergy));
    EXPECT_FALSE(vl::VoiceDetector(quiet.data(), 4096, 600, maxEnergy));
    EXPECT_EQ(maxEnergy, e);

    auto loud = Speech(4096, a * 4);
    EXPECT_TRUE(vl::VoiceDetector(loud.data(), 4096, 600, maxEnergy));
    EXPECT_GT(maxEnergy, e);
    int32_t before = maxEnergy;
    EXPECT_FALSE(vl::VoiceDetector(quiet.data(), 4096, 600, maxEnergy));
    EXPECT_EQ(maxEnergy, before);  // the maximum only grows
}

// GSM 6.10: 2080 samples per output block (read block 4160 bytes).
TEST(LargeBlocks, FilterWorksOnTheWholeGsmBlockByFrequency) {
    const int n = 2080;
    const double rate = 11025;
    vl::TSpectrumWork w(n);
    EXPECT_GE(w.Length(), 2 * n);
    vl::TFilterRecord f{1, vl::FrequencyToBin(300, rate, 4160), vl::FrequencyToBin(400, rate, 4160),
                        vl::FrequencyToBin(3000, rate, 4160), vl::FrequencyToBin(3400, rate, 4160), 0};
    struct { double hz, gain; } cases[] = {{100, 0}, {1000, 1}, {2500, 1}, {4500, 0}};
    for (auto& c : cases) {
        const double cycles = std::round(c.hz * n / rate);
        std::vector<int16_t> buf(n + 16, 0x5A5A);  // canary after the block
        auto tone = Tone(n, cycles, 10000);
        std::copy(tone.begin(), tone.end(), buf.begin());
        vl::TSpectrumWork fresh(n);
        vl::SampleFilter(fresh, f, buf.data(), n * 2);
        EXPECT_NEAR(Amplitude(buf.data(), n, cycles) / 10000, c.gain, 0.03) << c.hz << " Hz";
        if (c.gain == 0) {
            // The block's last samples were filtered too, not left as they came.
            double tail = 0;
            for (int i = 2048; i < n; ++i) tail = std::max(tail, std::fabs(static_cast<double>(buf[i])));
            EXPECT_LT(tail, 1500) << c.hz << " Hz";
        }
        for (int i = n; i < n + 16; ++i) ASSERT_EQ(buf[i], 0x5A5A) << "canary overwritten";
    }
}

TEST(LargeBlocks, EqualizerKeepsEveryGsmSample) {
    const int n = 2080;
    vl::TSpectrumWork w(n);
    vl::TEqualizerCurve curve;
    vl::TEqualizerTable t{};
    t.on = 1;
    t.count = 2;
    t.pairs[0] = {vl::FrequencyToBin(1500, 11025, 4160), 10};
    t.pairs[1] = {vl::FrequencyToBin(2500, 11025, 4160), 10};
    auto x = Tone(n, std::round(2000.0 * n / 11025), 8000);
    auto in = x;
    vl::Equalizer(w, t, curve, x.data(), n * 2);
    // Net gain 1 on the flat part: every sample, the last ones too, comes back.
    double err = 0;
    for (int i = 100; i < n - 100; ++i) err = std::max(err, std::fabs(static_cast<double>(x[i] - in[i])));
    EXPECT_LT(err, 400);
    EXPECT_NEAR(Amplitude(x.data(), n, std::round(2000.0 * n / 11025)), 8000, 250);
}

TEST(LargeBlocks, DetectorsSeeTheLastSamplesOfAGsmBuffer) {
    // Sound only in the last 64 samples of a 4160-sample recording, and in
    // the last 32 samples of a 2080-sample output block.
    std::vector<int16_t> rec(4160, 0);
    for (int i = 4096; i < 4160; ++i) rec[i] = static_cast<int16_t>(20000 * std::sin(2 * kPi * i * 500 / 11025.0));
    int32_t maxEnergy = 0;
    EXPECT_TRUE(vl::VoiceDetector(rec.data(), 4160, 500, maxEnergy));

    std::vector<int16_t> out(2080, 0);
    for (int i = 2048; i < 2080; ++i) out[i] = static_cast<int16_t>(20000 * std::sin(2 * kPi * i * 500 / 11025.0));
    EXPECT_TRUE(vl::SilenceTest(out.data(), 2080));
    EXPECT_FALSE(vl::SilenceTest(out.data(), 2048));
}

}  // namespace
