#include "mediautil/converter/MsAdpcmEncoder.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace vl {

const int16_t TMsAdpcmEncoder::kCoef1[kCoefCount] = {256, 512, 0, 192, 240, 460, 392};
const int16_t TMsAdpcmEncoder::kCoef2[kCoefCount] = {0, -256, 0, 64, 0, -208, -232};

namespace {

const int kAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

int Clamp16(int v) { return std::clamp(v, -32768, 32767); }

// One channel's coder state; Step mirrors the decoder exactly so the encoder
// predicts from the same reconstructed samples the decoder will have.
struct Channel {
    int s1 = 0, s2 = 0, delta = 16, c1 = 256, c2 = 0;

    int Step(int sample) {
        int predicted = (s1 * c1 + s2 * c2) / 256;
        int err = sample - predicted;
        // Nearest nibble to err / delta, in [-8, 7].
        int n = err >= 0 ? (err + delta / 2) / delta : -((-err + delta / 2) / delta);
        n = std::clamp(n, -8, 7);
        int rebuilt = Clamp16(predicted + n * delta);
        s2 = s1;
        s1 = rebuilt;
        unsigned nibble = unsigned(n) & 0x0F;
        delta = std::max(16, kAdaptation[nibble] * delta / 256);
        return int(nibble);
    }
};

// Starting delta for a block: about a quarter of the first prediction errors,
// so the first nibbles neither clip nor waste resolution.
int InitialDelta(const int16_t* pcm, int frames, int ch, int channels, int c1, int c2) {
    long sum = 0;
    int n = 0;
    for (int i = 2; i < std::min(frames, 6); ++i, ++n) {
        int p = (pcm[(i - 1) * channels + ch] * c1 + pcm[(i - 2) * channels + ch] * c2) / 256;
        sum += std::abs(pcm[i * channels + ch] - p);
    }
    return std::max(16, n ? int(sum / n / 4) : 16);
}

// Squared error of coding one channel of a block with one predictor.
double TrialError(const int16_t* pcm, int frames, int ch, int channels, int k) {
    Channel c;
    c.c1 = TMsAdpcmEncoder::kCoef1[k];
    c.c2 = TMsAdpcmEncoder::kCoef2[k];
    c.delta = InitialDelta(pcm, frames, ch, channels, c.c1, c.c2);
    c.s2 = pcm[ch];
    c.s1 = frames > 1 ? pcm[channels + ch] : 0;
    double e = 0;
    for (int i = 2; i < frames; ++i) {
        int x = pcm[i * channels + ch];
        c.Step(x);
        double d = double(x) - c.s1;
        e += d * d;
    }
    return e;
}

}  // namespace

TMsAdpcmEncoder::TMsAdpcmEncoder(int channels, int blockAlign)
    : channels_(std::clamp(channels, 1, 2)),
      blockAlign_(blockAlign),
      samplesPerBlock_(SamplesPerBlockFor(channels_, blockAlign)) {}

void TMsAdpcmEncoder::EncodeBlock(const int16_t* input, int frames, uint8_t* out) const {
    const int spb = samplesPerBlock_;
    // A short final block is completed with silence.
    std::vector<int16_t> padded;
    const int16_t* pcm = input;
    if (frames < spb) {
        padded.assign(size_t(spb) * channels_, 0);
        std::copy(input, input + size_t(std::max(frames, 0)) * channels_, padded.begin());
        pcm = padded.data();
    }
    Channel st[2];
    for (int ch = 0; ch < channels_; ++ch) {
        int best = 0;
        double bestErr = -1;
        for (int k = 0; k < kCoefCount; ++k) {
            double e = TrialError(pcm, spb, ch, channels_, k);
            if (bestErr < 0 || e < bestErr) bestErr = e, best = k;
        }
        st[ch].c1 = kCoef1[best];
        st[ch].c2 = kCoef2[best];
        st[ch].delta = InitialDelta(pcm, spb, ch, channels_, st[ch].c1, st[ch].c2);
        st[ch].s2 = pcm[ch];
        st[ch].s1 = pcm[channels_ + ch];
        out[ch] = uint8_t(best);
    }
    // Block header: predictors, deltas, then the second and first samples.
    uint8_t* p = out + channels_;
    auto put16 = [&p](int v) {
        p[0] = uint8_t(v & 0xFF);
        p[1] = uint8_t((v >> 8) & 0xFF);
        p += 2;
    };
    for (int ch = 0; ch < channels_; ++ch) put16(st[ch].delta);
    for (int ch = 0; ch < channels_; ++ch) put16(st[ch].s1);
    for (int ch = 0; ch < channels_; ++ch) put16(st[ch].s2);
    // Nibbles, high first; in stereo the high nibble is the left channel.
    int nibbleCount = 0;
    for (int i = 2; i < spb; ++i) {
        for (int ch = 0; ch < channels_; ++ch) {
            int nib = st[ch].Step(pcm[i * channels_ + ch]);
            if (nibbleCount % 2 == 0) *p = uint8_t(nib << 4);
            else *p++ |= uint8_t(nib);
            ++nibbleCount;
        }
    }
    if (nibbleCount % 2) ++p;
    std::fill(p, out + blockAlign_, 0);
}

}  // namespace vl
