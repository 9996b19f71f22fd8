// Microsoft ADPCM (format tag 2) encoder: 16-bit PCM blocks to 4-bit ADPCM
// blocks with the seven standard predictor coefficient pairs. The platform
// here decodes this format but cannot encode it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vl {

class TMsAdpcmEncoder {
public:
    static constexpr int kCoefCount = 7;
    static const int16_t kCoef1[kCoefCount];
    static const int16_t kCoef2[kCoefCount];

    // channels 1 or 2; blockAlign as in the file's format (256 x channels, ...).
    TMsAdpcmEncoder(int channels, int blockAlign);

    int Channels() const { return channels_; }
    int BlockAlign() const { return blockAlign_; }
    // Frames (samples per channel) one block carries.
    int SamplesPerBlock() const { return samplesPerBlock_; }
    static int SamplesPerBlockFor(int channels, int blockAlign) {
        return (blockAlign - 7 * channels) * 8 / (4 * channels) + 2;
    }

    // Encodes frames interleaved frames (at most SamplesPerBlock; a short
    // final block is padded with silence) into one block of BlockAlign bytes.
    void EncodeBlock(const int16_t* pcm, int frames, uint8_t* out) const;

private:
    int channels_;
    int blockAlign_;
    int samplesPerBlock_;
};

}  // namespace vl
