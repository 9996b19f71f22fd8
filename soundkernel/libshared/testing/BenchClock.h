// Timing for the benchmark programs, which print figures and assert nothing.
#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

namespace vl::test {

// Seconds on the performance counter.
inline double Now() {
    static const LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Waits (polling each millisecond) until done() holds; seconds since t0
// (a Now() reading), or -1 after limit seconds.
template <class F>
double Until(double t0, F done, double limit = 60) {
    while (!done()) {
        if (Now() - t0 > limit) return -1;
        Sleep(1);
    }
    return Now() - t0;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace vl::test
