// Real-input FFT of the sample filter and the equaliser, with its two
// lookup tables. A transform of length N packs its spectrum into N values:
// index k (0..N/2) holds the real part of bin k, index N/2 + k
// (k = 1..N/2 - 1) the imaginary part of bin k (X(k) = sum x(n) e^(-2 pi i nk/N)).
// Neither direction scales; Rescale divides by N.
#pragma once

#include <vector>

namespace vl {

// For each index below 2^bits, the index with its bits reversed.
class TBitReversedLUT {
public:
    explicit TBitReversedLUT(int bits);
    int operator[](int i) const { return table_[i]; }
    int Size() const { return static_cast<int>(table_.size()); }

private:
    std::vector<int> table_;
};

// cos and sin of 2 pi k / length for k below length / 2: every twiddle
// factor the stages and the real split of a transform of that length need.
class TTrigoLUT {
public:
    explicit TTrigoLUT(int length);
    double Cos(int k) const { return cos_[k]; }
    double Sin(int k) const { return sin_[k]; }

private:
    std::vector<double> cos_, sin_;
};

class TFFTReal {
public:
    // length: a power of two from 1 to 65536; anything else throws std::invalid_argument.
    explicit TFFTReal(int length);

    int Length() const { return length_; }
    // samples (Length values) -> packed spectrum (Length values).
    void Forward(const float* samples, float* spectrum);
    // packed spectrum -> samples, Length times the original without Rescale.
    void Inverse(const float* spectrum, float* samples);
    // Multiplies every one of Length values by 1 / Length.
    void Rescale(float* values) const;

private:
    // Radix-2 transform of the half-length complex sequence in re_/im_.
    void Complex(bool inverse);

    int length_;
    int half_;
    TBitReversedLUT bitRev_;
    TTrigoLUT trig_;
    std::vector<double> re_, im_;
};

}  // namespace vl
