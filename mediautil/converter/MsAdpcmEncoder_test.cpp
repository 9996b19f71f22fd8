// Our MS ADPCM encoder, reached through the ordinary ACM stream calls and
// checked by decoding its blocks with the platform's own decoder.
#include "mediautil/converter/MsAdpcmDriver.h"
#include "mediautil/converter/MsAdpcmEncoder.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The extra bytes follow the WAVEFORMATEX directly; MakeAdpcm fills exactly 32 of them: samples
// per block (2), coefficient count (2), then seven coefficient pairs (7 x 4).
struct AdpcmFormat {
    WAVEFORMATEX w;
    uint8_t extra[32];
};

// Builds the MS ADPCM format the platform decoder checks, with the encoder's own block geometry
// and coefficient table; e.g. mono 8000 Hz, blockAlign 256: spb = (256 - 7) * 8 / 4 + 2 = 500 and
// the byte rate is 8000 * 256 / 500 = 4096.
AdpcmFormat MakeAdpcm(int channels, int rate, int blockAlign) {
    AdpcmFormat f{};
    const int spb = vl::TMsAdpcmEncoder::SamplesPerBlockFor(channels, blockAlign);
    // The cbSize of 32 matches the extra bytes written below, so the decoder reads the whole
    // coefficient table.
    f.w = {WAVE_FORMAT_ADPCM, WORD(channels), DWORD(rate), DWORD(rate * blockAlign / spb), WORD(blockAlign), 4, 32};
    uint8_t* e = f.extra;
    // Little-endian 16-bit writer; negative coefficients such as -256 go out as their
    // two's-complement low and high bytes.
    auto put = [&e](int v) { e[0] = uint8_t(v); e[1] = uint8_t(v >> 8); e += 2; };
    put(spb);
    put(7);
    for (int k = 0; k < 7; ++k) {
        put(vl::TMsAdpcmEncoder::kCoef1[k]);
        put(vl::TMsAdpcmEncoder::kCoef2[k]);
    }
    return f;
}

// Runs one whole-buffer ACM conversion. It returns an empty vector when the stream will not open
// or the conversion fails, which the size asserts then report. The source is copied because the
// header wants a writable pointer, and the destination gets 4096 bytes beyond acmStreamSize's
// estimate.
std::vector<uint8_t> Convert(WAVEFORMATEX* from, WAVEFORMATEX* to, const std::vector<uint8_t>& in) {
    HACMSTREAM s = nullptr;
    if (acmStreamOpen(&s, nullptr, from, to, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0) return {};
    DWORD outSize = 0;
    acmStreamSize(s, DWORD(in.size()), &outSize, ACM_STREAMSIZEF_SOURCE);
    std::vector<uint8_t> src(in), out(outSize + 4096);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = src.data();
    h.cbSrcLength = DWORD(src.size());
    h.pbDst = out.data();
    h.cbDstLength = DWORD(out.size());
    acmStreamPrepareHeader(s, &h, 0);
    // Block-aligned conversion consumes only whole source blocks, so the test feeds an exact
    // multiple of the block size.
    MMRESULT r = acmStreamConvert(s, &h, ACM_STREAMCONVERTF_BLOCKALIGN);
    acmStreamUnprepareHeader(s, &h, 0);
    acmStreamClose(s, 0);
    if (r != 0) return {};
    // Only the bytes the converter wrote are returned.
    out.resize(h.cbDstLengthUsed);
    return out;
}

// The noise is floored at 1 so that an exact match gives a finite, large ratio rather than a
// division by zero.
double SnrDb(const int16_t* ref, const int16_t* got, size_t n) {
    double sig = 0, noise = 0;
    for (size_t i = 0; i < n; ++i) {
        sig += double(ref[i]) * ref[i];
        double d = double(ref[i]) - got[i];
        noise += d * d;
    }
    return 10 * std::log10(sig / std::max(noise, 1.0));
}

TEST(MsAdpcm, EncodesThroughAcmAndThePlatformDecodesIt) {
    // The PCM to MS ADPCM stream in Convert opens only once an encoder (the platform's or ours) is
    // available.
    ASSERT_TRUE(vl::EnsureMsAdpcmEncoder());
    for (int channels : {1, 2}) {
        for (int rate : {8000, 11025, 22050}) {
            SCOPED_TRACE(testing::Message() << channels << " ch " << rate << " Hz");
            // 256 bytes per channel at 8000 and 11025 Hz and 512 at 22050 Hz, so both block sizes
            // are exercised.
            const int blockAlign = (rate <= 11025 ? 256 : 512) * channels;
            AdpcmFormat adpcm = MakeAdpcm(channels, rate, blockAlign);
            WAVEFORMATEX pcm{WAVE_FORMAT_PCM, WORD(channels), DWORD(rate), DWORD(rate * 2 * channels),
                             WORD(2 * channels), 16, 0};
            const int spb = vl::TMsAdpcmEncoder::SamplesPerBlockFor(channels, blockAlign);
            // Twenty whole blocks, so block-aligned encoding leaves no remainder and must yield
            // exactly 20 * blockAlign bytes.
            const int frames = spb * 20;
            std::vector<int16_t> sig(size_t(frames) * channels);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    sig[size_t(i) * channels + c] = int16_t(9000 * std::sin(2 * kPi * (440 + 200 * c) * i / rate) +
                                                            3000 * std::sin(2 * kPi * 1700 * i / rate));
            std::vector<uint8_t> raw(reinterpret_cast<uint8_t*>(sig.data()),
                                     reinterpret_cast<uint8_t*>(sig.data() + sig.size()));
            auto enc = Convert(&pcm, &adpcm.w, raw);
            ASSERT_EQ(enc.size(), size_t(20 * blockAlign));
            auto dec = Convert(&adpcm.w, &pcm, enc);
            // Decoding 20 full blocks gives back every frame, so the byte count equals the
            // input's.
            ASSERT_EQ(dec.size(), raw.size());
            double snr = SnrDb(sig.data(), reinterpret_cast<const int16_t*>(dec.data()), sig.size());
            EXPECT_GT(snr, 20.0);
        }
    }
}

}  // namespace
