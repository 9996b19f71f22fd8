// Sound shaping and detection of the player: the band filter and the
// equaliser work in the frequency domain on the decoded block of a mono
// file; the silence test and the voice detector judge a block by its spectrum.
//
// Bins of the filter record and the equaliser table count in steps of
// sample rate / read block bytes (command 23 and 24 convert Hz with
// FrequencyToBin). A read block of B bytes holds B/2 samples; with the
// default block of 2048 samples the transform has 4096 points and bin k
// of the records is bin k of the transform. Larger blocks (GSM 6.10 gives
// 2080 samples) get a transform sized to hold the whole block, and the
// record bins are mapped onto its finer bins by frequency.
#pragma once

#include "soundkernel/FFTReal.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace vl {

// Command 23 as the kernel keeps it: on/off (0 = off), four bins with
// bin1 <= bin2 <= bin3 <= bin4, and a fifth field that is only stored.
// Bins up to bin1 are removed, bin1..bin2 fade in, bin3..bin4 fade out,
// bin4 and above are removed.
struct TFilterRecord {
    int32_t on = 0;
    int32_t bin1 = 0, bin2 = 0, bin3 = 0, bin4 = 0;
    int32_t field5 = 0;
};
static_assert(sizeof(TFilterRecord) == 24);

constexpr int kMaxEqualizerPairs = 10;

struct TEqualizerPair {
    int32_t bin = 0;
    int32_t gain = 0;  // tenths: +10 doubles, -10 silences
};

// Factor of the band filter at a position in record bins.
double FilterFactor(const TFilterRecord& filter, double bin);

// Command 24 as the kernel keeps it.
struct TEqualizerTable {
    int32_t on = 0;
    int32_t count = 0;  // pairs used, at most kMaxEqualizerPairs
    TEqualizerPair pairs[kMaxEqualizerPairs];
};

// round(hz / (sampleRate / readBlockBytes)); 0 when the rate is not positive.
int32_t FrequencyToBin(double hz, double sampleRate, int32_t readBlockBytes);

// Gain in tenths per bin, built from the equaliser table by straight lines
// between its points (from bin 0, gain 0). Bins beyond the last point keep
// what an earlier table left there, as the kernel has always done.
class TEqualizerCurve {
public:
    static constexpr int kBins = 32768;

    TEqualizerCurve() : values_(kBins, 0.0f) {}
    void Build(const TEqualizerTable& table);
    float operator[](int bin) const { return values_[bin]; }
    // Between two bins the curve is read on the line that joins them.
    float At(double bin) const;
    void Clear() { std::fill(values_.begin(), values_.end(), 0.0f); }

private:
    std::vector<float> values_;
};

// The player's transform and its two work buffers, made once per player.
// blockSamples is the player's read block in samples; it sets the unit of
// the record bins. A block larger than that (never from the player) makes
// the transform grow so that no sample is dropped.
class TSpectrumWork {
public:
    explicit TSpectrumWork(int blockSamples = 2048);

    int BlockSamples() const { return blockSamples_; }
    int Length() const { return fft_->Length(); }
    // Position of transform bin j in record bins.
    double RecordBin(int j) const { return j * recordBinsPerBin_; }

    void Reserve(int samples);
    // The band filter's factor for each transform bin below Length() / 2,
    // worked out again only when the record's bins change.
    const float* FilterFactors(const TFilterRecord& filter);
    TFFTReal& FFT() { return *fft_; }
    float* Work1() { return work1_.data(); }
    float* Work2() { return work2_.data(); }

private:
    void Resize(int length);

    int blockSamples_;
    double recordBinsPerBin_ = 1.0;
    std::unique_ptr<TFFTReal> fft_;
    std::vector<float> work1_, work2_;
    std::vector<float> filterFactors_;
    int32_t filterKey_[4] = {};
};

// Factor of the equaliser for a curve value in tenths.
float EqualizerFactor(float tenths);

// Band filter over a block of 16-bit samples (bytes / 2 of them), only when
// the record is on. A bin4 beyond the top bin of a full block is lowered to
// it in the record.
void SampleFilter(TSpectrumWork& work, TFilterRecord& filter, int16_t* block, int32_t bytes);

// Equaliser over a block, only when the table is on. The samples are halved
// before the transform and stay so, which leaves headroom for +10 gains.
void Equalizer(TSpectrumWork& work, const TEqualizerTable& table, TEqualizerCurve& curve,
               int16_t* block, int32_t bytes);

// Spectral sums the two detectors compare; a block longer than the largest
// power of two that fits it is judged in windows of that size that together
// cover every sample, and the largest window sum counts.
int64_t SoundEnergy(const int16_t* samples, int32_t count);
int64_t VoiceEnergy(const int16_t* samples, int32_t count);

// Sound present when the sound energy exceeds 2000.
bool SilenceTest(const int16_t* samples, int32_t count);

// Voice present when the voice energy exceeds threshold; maxEnergy becomes
// the larger of itself and the energy (query 10).
bool VoiceDetector(const int16_t* samples, int32_t count, int32_t threshold, int32_t& maxEnergy);

}  // namespace vl
