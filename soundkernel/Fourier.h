// Complex radix-2 FFT of the two detectors (silence test, voice detector).
#pragma once

namespace vl {

// Forward transform of count complex values in place (re[i], im[i]), every
// output divided by count. count must be a power of two from 2 to 32768;
// any other count leaves the arrays untouched and returns false.
bool FFT(int count, double* re, double* im);

// True for the powers of two FFT accepts.
bool IsFFTCount(int count);

}  // namespace vl
