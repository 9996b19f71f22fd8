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

    // Reorder by bit reversal of the index: j runs as i counted backwards in bits.
    for (int i = 0, j = 0; i < count - 1; ++i) {
        if (i < j) {
            std::swap(re[i], re[j]);
            std::swap(im[i], im[j]);
        }
        int k = count >> 1;
        while (k <= j) {
            j -= k;
            k >>= 1;
        }
        j += k;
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
