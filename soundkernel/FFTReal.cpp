#include "soundkernel/FFTReal.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace vl {

namespace {
int CheckedLength(int length) {
    if (length < 1 || length > 65536 || (length & (length - 1)) != 0)
        throw std::invalid_argument("TFFTReal: length must be a power of two from 1 to 65536");
    return length;
}

int Log2Exact(int n) {
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    return bits;
}
}  // namespace

TBitReversedLUT::TBitReversedLUT(int bits) : table_(size_t{1} << (bits < 0 ? 0 : bits)) {
    for (int i = 0; i < Size(); ++i) {
        int r = 0;
        for (int b = 0, v = i; b < bits; ++b, v >>= 1) r = (r << 1) | (v & 1);
        table_[i] = r;
    }
}

TTrigoLUT::TTrigoLUT(int length) {
    const int n = length / 2 > 0 ? length / 2 : 1;
    cos_.resize(n);
    sin_.resize(n);
    for (int k = 0; k < n; ++k) {
        const double a = 2.0 * std::numbers::pi * k / length;
        cos_[k] = std::cos(a);
        sin_[k] = std::sin(a);
    }
}

// The real sequence of length N is transformed as N/2 complex values
// (even samples real, odd samples imaginary) and then split into the
// spectrum of the real sequence; the inverse runs the same steps backwards.
TFFTReal::TFFTReal(int length)
    : length_(CheckedLength(length)),
      half_(length / 2),
      bitRev_(length >= 4 ? Log2Exact(length / 2) : 0),
      trig_(length) {
    re_.resize(half_ > 0 ? half_ : 1);
    im_.resize(half_ > 0 ? half_ : 1);
}

void TFFTReal::Complex(bool inverse) {
    const int n = half_;
    for (int i = 0; i < n; ++i) {
        const int r = bitRev_[i];
        if (r > i) {
            std::swap(re_[i], re_[r]);
            std::swap(im_[i], im_[r]);
        }
    }
    const double sign = inverse ? 1.0 : -1.0;
    for (int width = 2; width <= n; width <<= 1) {
        const int half = width / 2;
        const int stride = length_ / width;  // W_width^j = W_N^(j * N / width)
        for (int j = 0; j < half; ++j) {
            const double wRe = trig_.Cos(j * stride);
            const double wIm = sign * trig_.Sin(j * stride);
            for (int i = j; i < n; i += width) {
                const int k = i + half;
                const double tRe = wRe * re_[k] - wIm * im_[k];
                const double tIm = wRe * im_[k] + wIm * re_[k];
                re_[k] = re_[i] - tRe;
                im_[k] = im_[i] - tIm;
                re_[i] += tRe;
                im_[i] += tIm;
            }
        }
    }
}

void TFFTReal::Forward(const float* x, float* f) {
    if (length_ == 1) {
        f[0] = x[0];
        return;
    }
    if (length_ == 2) {
        const float a = x[0], b = x[1];
        f[0] = a + b;
        f[1] = a - b;
        return;
    }
    const int h = half_;
    for (int n = 0; n < h; ++n) {
        re_[n] = x[2 * n];
        im_[n] = x[2 * n + 1];
    }
    Complex(false);

    // X(k) = E(k) + W^k O(k) with E, O the spectra of the even and odd samples,
    // recovered from Z(k) and conj Z(h - k).
    f[0] = static_cast<float>(re_[0] + im_[0]);
    f[h] = static_cast<float>(re_[0] - im_[0]);
    for (int k = 1; k < h; ++k) {
        const double aRe = re_[k], aIm = im_[k];
        const double bRe = re_[h - k], bIm = -im_[h - k];
        const double eRe = 0.5 * (aRe + bRe), eIm = 0.5 * (aIm + bIm);
        // O = (A - B) / 2i
        const double oRe = 0.5 * (aIm - bIm), oIm = -0.5 * (aRe - bRe);
        const double c = trig_.Cos(k), s = trig_.Sin(k);  // W^k = c - i s
        f[k] = static_cast<float>(eRe + c * oRe + s * oIm);
        f[h + k] = static_cast<float>(eIm + c * oIm - s * oRe);
    }
}

void TFFTReal::Inverse(const float* f, float* x) {
    if (length_ == 1) {
        x[0] = f[0];
        return;
    }
    if (length_ == 2) {
        const float a = f[0], b = f[1];
        x[0] = a + b;
        x[1] = a - b;
        return;
    }
    const int h = half_;
    // 2 Z(k) = (X(k) + conj X(h - k)) + i (X(k) - conj X(h - k)) W^-k
    for (int k = 0; k < h; ++k) {
        const double aRe = f[k], aIm = k == 0 ? 0.0 : f[h + k];
        const double bRe = f[h - k], bIm = k == 0 ? 0.0 : -f[2 * h - k];
        const double sRe = aRe + bRe, sIm = aIm + bIm;
        const double dRe = aRe - bRe, dIm = aIm - bIm;
        const double c = trig_.Cos(k), s = trig_.Sin(k);  // W^-k = c + i s
        const double oRe = dRe * c - dIm * s, oIm = dRe * s + dIm * c;
        re_[k] = sRe - oIm;
        im_[k] = sIm + oRe;
    }
    Complex(true);
    for (int n = 0; n < h; ++n) {
        x[2 * n] = static_cast<float>(re_[n]);
        x[2 * n + 1] = static_cast<float>(im_[n]);
    }
}

void TFFTReal::Rescale(float* values) const {
    const float scale = 1.0f / static_cast<float>(length_);
    for (int i = 0; i < length_; ++i) values[i] *= scale;
}

}  // namespace vl
