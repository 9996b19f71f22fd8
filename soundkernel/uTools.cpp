/*
 * Band filter, equaliser and the two spectral detectors. SampleFilter and Equalizer share one
 * TSpectrumWork: the block is copied into Work1, transformed forward into Work2, its bins are
 * scaled, it is transformed back into Work1, and the result is rounded into the block. The
 * filter's per-bin factors are cached against the record's four bins, while the equaliser curve is
 * rebuilt from its table on every call. The detectors pass the samples through OverWindows and
 * keep the largest spectral sum of any window.
 */
#include "soundkernel/uTools.h"

#include "soundkernel/Fourier.h"

#include <algorithm>
#include <cmath>

namespace vl {

namespace {

// Rounds to nearest (ties to even, as the FPU does) and clips to 16 bits.
int16_t ToSample(float v) {
    // lrintf follows the current rounding mode; anything at or beyond the 16-bit limits is pinned
    // to them.
    const long r = std::lrintf(v);
    if (r >= 32767) return 32767;
    if (r <= -32768) return -32768;
    return static_cast<int16_t>(r);
}

// For example, 4160 gives 8192; any n of 1 or less gives 1.
int PowerOfTwoAtLeast(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

// Multiplies both parts of transform bin j. The packed layout keeps the
// top (Nyquist) bin in the imaginary slot of bin 0, so it goes with bin 0.
void ScaleBin(float* spectrum, int half, int j, float factor) {
    spectrum[j] *= factor;
    spectrum[half + j] *= factor;
}

}  // namespace

// With 11025 Hz and 4160-byte blocks, a bin spans 2.650 Hz, so 300 Hz becomes round(113.2) = 113.
int32_t FrequencyToBin(double hz, double sampleRate, int32_t readBlockBytes) {
    if (sampleRate <= 0 || readBlockBytes <= 0) return 0;
    return static_cast<int32_t>(std::lround(hz / (sampleRate / readBlockBytes)));
}

void TEqualizerCurve::Build(const TEqualizerTable& table) {
    // The count is held to 0..10, so pairs past the array are never read.
    const int count = std::clamp<int>(table.count, 0, kMaxEqualizerPairs);
    int e0 = 0, g0 = 0;
    for (int k = 0; k < count; ++k) {
        const int e = table.pairs[k].bin, g = table.pairs[k].gain;
        // A repeated bin sets that point directly, which avoids dividing by zero.
        if (e == e0) {
            if (e >= 0 && e < kBins) values_[e] = static_cast<float>(g);
        } else {
            // The line is written only where it falls inside the curve. A point below the previous
            // one writes nothing, yet still becomes the start of the next line. From (0, 0) to
            // (100, 10), bin 50 gets 5.
            const int from = std::max(e0, 0), to = std::min(e, kBins - 1);
            for (int o = from; o <= to; ++o)
                values_[o] = static_cast<float>(static_cast<double>(o - e0) * (g - g0) / (e - e0) + g0);
        }
        e0 = e;
        g0 = g;
    }
}

float TEqualizerCurve::At(double bin) const {
    if (bin <= 0) return values_[0];
    const int i = static_cast<int>(bin);
    if (i >= kBins - 1) return values_[kBins - 1];
    const double t = bin - i;
    // The value at an exact bin is returned as stored; otherwise it lies on the line to the next
    // bin.
    return t == 0 ? values_[i] : static_cast<float>(values_[i] + t * (values_[i + 1] - values_[i]));
}

TSpectrumWork::TSpectrumWork(int blockSamples) : blockSamples_(std::max(blockSamples, 1)) {
    // The length is at least 4096 and at least twice the block, rounded up to a power of two: 2048
    // samples give 4096, and 2080 give 8192.
    Resize(std::max(4096, PowerOfTwoAtLeast(2 * blockSamples_)));
}

void TSpectrumWork::Resize(int length) {
    fft_ = std::make_unique<TFFTReal>(length);
    work1_.assign(length, 0.0f);
    work2_.assign(length, 0.0f);
    // Emptying the cache makes its size differ from half, so FilterFactors recomputes after any
    // resize.
    filterFactors_.clear();
    // This is record bins per transform bin: 4096/4096 gives 1.0, and 2 * 2080 / 8192 gives 0.508.
    recordBinsPerBin_ = 2.0 * blockSamples_ / length;
}

const float* TSpectrumWork::FilterFactors(const TFilterRecord& filter) {
    const int half = Length() / 2;
    const int32_t key[4] = {filter.bin1, filter.bin2, filter.bin3, filter.bin4};
    // Only the four bins form the key; on and field5 never trigger a recompute.
    if (static_cast<int>(filterFactors_.size()) != half || !std::equal(key, key + 4, filterKey_)) {
        filterFactors_.resize(half);
        for (int j = 0; j < half; ++j) filterFactors_[j] = static_cast<float>(FilterFactor(filter, RecordBin(j)));
        std::copy(key, key + 4, filterKey_);
    }
    return filterFactors_.data();
}

void TSpectrumWork::Reserve(int samples) {
    // The transform only grows, to hold twice the sample count.
    if (2 * samples > Length()) Resize(PowerOfTwoAtLeast(2 * samples));
}

// Each factor is 0 at or below bin1, rises across bin1..bin2, falls across bin3..bin4, and is 0
// from bin4 up. With 100, 200, 800, 1000, bin 150 gives 0.5, and so does bin 900.
double FilterFactor(const TFilterRecord& filter, double k) {
    const double b1 = filter.bin1, b2 = filter.bin2, b3 = filter.bin3, b4 = filter.bin4;
    double f = 1.0;
    if (k <= b1) f = 0.0;
    if (k >= b1 && k < b2) f *= (k - b1) / (b2 - b1);
    if (k >= b3 && k < b4) f *= 1.0 - (k - b3) / (b4 - b3);
    if (k >= b4) f = 0.0;
    return f;
}

float EqualizerFactor(float c) {
    // Tenths map linearly: +10 gives 2, +5 gives 1.5, -10 gives 0.
    return c >= 0 ? 1.0f + std::fabs(c) / 10.0f : 1.0f - std::fabs(c) / 10.0f;
}

void SampleFilter(TSpectrumWork& work, TFilterRecord& filter, int16_t* block, int32_t bytes) {
    if (filter.on == 0) return;
    const int m = bytes / 2;
    if (m <= 0) return;
    // The top bin is fixed by the full read block: a short last block of a
    // file must not lower the band for everything played after it.
    if (work.BlockSamples() - 1 < filter.bin4) filter.bin4 = work.BlockSamples() - 1;

    work.Reserve(m);
    TFFTReal& fft = work.FFT();
    float* w1 = work.Work1();
    float* w2 = work.Work2();
    const int half = fft.Length() / 2;

    // Only the block's samples are replaced; the rest of the buffer keeps
    // what the previous inverse transform left there.
    for (int i = 0; i < m; ++i) w1[i] = block[i];
    fft.Forward(w1, w2);
    fft.Rescale(w2);

    const float* factors = work.FilterFactors(filter);
    for (int j = 0; j < half; ++j) {
        // Bins with factor 1 are skipped, so they come back bit for bit.
        if (factors[j] != 1.0f) ScaleBin(w2, half, j, factors[j]);
    }

    fft.Inverse(w2, w1);
    for (int i = 0; i < m; ++i) block[i] = ToSample(w1[i]);
}

void Equalizer(TSpectrumWork& work, const TEqualizerTable& table, TEqualizerCurve& curve,
               int16_t* block, int32_t bytes) {
    if (table.on == 0) return;
    const int m = bytes / 2;
    if (m <= 0) return;

    work.Reserve(m);
    TFFTReal& fft = work.FFT();
    float* w1 = work.Work1();
    float* w2 = work.Work2();
    const int n = fft.Length(), half = n / 2;

    // Unlike the filter, both buffers are cleared, so an earlier block leaves nothing behind.
    std::fill(w1, w1 + n, 0.0f);
    std::fill(w2, w2 + n, 0.0f);
    // Integer halving truncates: -3 becomes -1, 3 becomes 1.
    for (int i = 0; i < m; ++i) w1[i] = static_cast<float>(block[i] / 2);  // toward zero
    fft.Forward(w1, w2);
    fft.Rescale(w2);

    curve.Build(table);
    for (int j = 0; j < half; ++j) {
        // RecordBin places transform bin j on the curve, and At interpolates between curve points.
        const float factor = EqualizerFactor(curve.At(work.RecordBin(j)));
        if (factor != 1.0f) ScaleBin(w2, half, j, factor);
    }

    std::fill(w1, w1 + n, 0.0f);
    fft.Inverse(w2, w1);
    for (int i = 0; i < m; ++i) block[i] = ToSample(w1[i]);
}

namespace {

// Runs measure over windows of the largest power of two that fits count
// (at most 32768), placed from the start and the last one flush with the
// end, and returns the largest result.
template <class Measure>
int64_t OverWindows(const int16_t* samples, int32_t count, Measure measure) {
    // Fewer than two samples give 0.
    if (count < 2) return 0;
    int p = 2;
    while (p * 2 <= count && p < 32768) p *= 2;
    thread_local std::vector<double> re, im;
    re.resize(p);
    im.resize(p);
    int64_t best = 0;
    for (int32_t start = 0;; start += p) {
        // The last window is pulled back flush with the end and overlaps the one before it; for
        // 4160, the windows start at 0 and 64.
        if (start + p > count) start = count - p;
        for (int i = 0; i < p; ++i) {
            re[i] = samples[start + i];
            im[i] = 0.0;
        }
        FFT(p, re.data(), im.data());
        best = std::max(best, measure(re.data(), im.data(), p));
        if (start + p >= count) break;
    }
    return best;
}

}  // namespace

int64_t SoundEnergy(const int16_t* samples, int32_t count) {
    return OverWindows(samples, count, [](const double* re, const double*, int p) {
        int64_t sum = 0;
        // Only squared real parts are summed, each rounded, for bins 0 to p/2 - 2; terms under 5
        // are dropped.
        for (int k = 0; k <= p / 2 - 2; ++k) {
            const int64_t v = std::llrint(re[k] * re[k]);
            if (v >= 5) sum += v;
        }
        return sum;
    });
}

int64_t VoiceEnergy(const int16_t* samples, int32_t count) {
    return OverWindows(samples, count, [](const double* re, const double* im, int p) {
        int64_t sum = 0;
        for (int k = 0; k <= p / 2 - 3; ++k) {
            // Rounded magnitudes above 4 are summed for bins 0 to p/2 - 3.
            const int64_t v = std::llrint(std::sqrt(re[k] * re[k] + im[k] * im[k]));
            if (v > 4) sum += v;
        }
        return sum;
    });
}

bool SilenceTest(const int16_t* samples, int32_t count) {
    // True means sound is present, when the energy exceeds 2000.
    return SoundEnergy(samples, count) > 2000;
}

bool VoiceDetector(const int16_t* samples, int32_t count, int32_t threshold, int32_t& maxEnergy) {
    const int64_t e = VoiceEnergy(samples, count);
    // Only the recorded maximum is clipped to 32 bits; the threshold test uses the full value.
    const int32_t clipped = static_cast<int32_t>(std::min<int64_t>(e, INT32_MAX));
    if (clipped > maxEnergy) maxEnergy = clipped;
    return e > threshold;
}

}  // namespace vl
