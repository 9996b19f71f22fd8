// Both transforms against a plain DFT, and their size limits.
#include "soundkernel/FFTReal.h"
#include "soundkernel/Fourier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// Reference transform by the definition, y[k] = sum of x[t]·e^(-2πikt/n), unscaled: the complex
// test divides it by n, the real test compares it directly.
std::vector<std::complex<double>> Dft(const std::vector<std::complex<double>>& x) {
    const int n = static_cast<int>(x.size());
    std::vector<std::complex<double>> y(n);
    for (int k = 0; k < n; ++k)
        for (int t = 0; t < n; ++t)
            y[k] += x[t] * std::polar(1.0, -2 * std::numbers::pi * k * t / n);
    return y;
}

TEST(ComplexFFT, MatchesScaledDft) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(-1000, 1000);
    for (int n : {2, 4, 8, 64, 512}) {
        std::vector<double> re(n), im(n);
        std::vector<std::complex<double>> x(n);
        for (int i = 0; i < n; ++i) x[i] = {re[i] = d(rng), im[i] = d(rng)};
        ASSERT_TRUE(vl::FFT(n, re.data(), im.data()));
        auto y = Dft(x);
        for (int k = 0; k < n; ++k) {
            // FFT divides every output by count, hence y/n; the tolerance widens with n as
            // rounding gathers over more terms.
            EXPECT_NEAR(re[k], y[k].real() / n, 1e-9 * n) << n << " bin " << k;
            EXPECT_NEAR(im[k], y[k].imag() / n, 1e-9 * n) << n << " bin " << k;
        }
    }
}

TEST(ComplexFFT, RejectsCountsThatAreNotPowersOfTwo) {
    std::vector<double> re(65536, 1.0), im(65536, 0.0);
    // 0 and 1 lie below 2, 3, 100 and 4160 are no powers of two, 65536 is above 32768; no refusal
    // may touch the arrays.
    for (int n : {0, 1, 3, 100, 4160, 65536}) {
        EXPECT_FALSE(vl::FFT(n, re.data(), im.data())) << n;
    }
    EXPECT_EQ(re[0], 1.0);  // untouched
    EXPECT_TRUE(vl::FFT(32768, re.data(), im.data()));
}

TEST(FFTReal, PackedSpectrumMatchesDft) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-30000, 30000);
    for (int n : {1, 2, 4, 8, 16, 256, 4096}) {
        vl::TFFTReal fft(n);
        std::vector<float> x(n), f(n), back(n);
        std::vector<std::complex<double>> cx(n);
        for (int i = 0; i < n; ++i) cx[i] = x[i] = d(rng);
        fft.Forward(x.data(), f.data());
        auto y = Dft(cx);
        // Scaled to the sample range and length: for n = 4096 it is 2e-6·30000·4096 ≈ 246.
        const double tol = 2e-6 * 30000 * n;
        // Bins 0 and n/2 have no imaginary slot, as a real input leaves them real.
        for (int k = 0; k <= n / 2; ++k) EXPECT_NEAR(f[k], y[k].real(), tol) << n << " re " << k;
        for (int k = 1; k < n / 2; ++k) EXPECT_NEAR(f[n / 2 + k], y[k].imag(), tol) << n << " im " << k;

        // Inverse without rescale gives n times the samples; Rescale brings them back.
        fft.Inverse(f.data(), back.data());
        fft.Rescale(back.data());
        for (int i = 0; i < n; ++i) EXPECT_NEAR(back[i], x[i], 0.05) << n << " sample " << i;
    }
}

TEST(FFTReal, LengthMustBeAPowerOfTwo) {
    // 0 and -4 fail the lower bound, 3 and 4160 are no powers of two, 131072 exceeds 65536.
    for (int n : {0, -4, 3, 4160, 131072}) EXPECT_THROW(vl::TFFTReal{n}, std::invalid_argument) << n;
}

TEST(FFTReal, TablesHoldReversedIndicesAndTwiddles) {
    vl::TBitReversedLUT lut(4);
    EXPECT_EQ(lut.Size(), 16);
    // With 4 bits, 0001 reverses to 1000 = 8, 0110 to itself, 1011 to 1101 = 13.
    EXPECT_EQ(lut[1], 8);
    EXPECT_EQ(lut[6], 6);
    EXPECT_EQ(lut[11], 13);
    vl::TTrigoLUT trig(16);
    // For length 16, index 2 is the angle π/4 and index 4 is π/2.
    EXPECT_NEAR(trig.Cos(2), std::cos(std::numbers::pi / 4), 1e-15);
    EXPECT_NEAR(trig.Sin(4), 1.0, 1e-15);
}

}  // namespace
