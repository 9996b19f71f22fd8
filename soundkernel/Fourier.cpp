#include "soundkernel/Fourier.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace vl {

bool IsFFTCount(int count) {
    return count >= 2 && count <= 32768 && (count & (count - 1)) == 0;
}

bool FFT(int count, double* re, double* im) {
    if (!IsFFTCount(count)) return false;

    int bits = 0;
    while ((1 << bits) < count) ++bits;

    // Reorder by bit reversal of the index.
    for (int i = 0; i < count; ++i) {
        int r = 0;
        for (int b = 0, v = i; b < bits; ++b, v >>= 1) r = (r << 1) | (v & 1);
        if (r > i) {
            std::swap(re[i], re[r]);
            std::swap(im[i], im[r]);
        }
    }

    // Butterflies over stage widths 2, 4, ... count; the twiddle factor
    // advances by a rotation recurrence so each stage needs one sin/cos pair.
    for (int width = 2; width <= count; width <<= 1) {
        const int half = width / 2;
        const double angle = -2.0 * std::numbers::pi / width;
        const double stepRe = std::cos(angle), stepIm = std::sin(angle);
        double wRe = 1.0, wIm = 0.0;
        for (int j = 0; j < half; ++j) {
            for (int i = j; i < count; i += width) {
                const int k = i + half;
                const double tRe = wRe * re[k] - wIm * im[k];
                const double tIm = wRe * im[k] + wIm * re[k];
                re[k] = re[i] - tRe;
                im[k] = im[i] - tIm;
                re[i] += tRe;
                im[i] += tIm;
            }
            const double nRe = wRe * stepRe - wIm * stepIm;
            wIm = wRe * stepIm + wIm * stepRe;
            wRe = nRe;
        }
    }

    const double scale = 1.0 / count;
    for (int i = 0; i < count; ++i) {
        re[i] *= scale;
        im[i] *= scale;
    }
    return true;
}

}  // namespace vl
