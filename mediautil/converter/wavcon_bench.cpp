// Conversion speed of VLWavCon.dll: converts a given WAVE file with
// ConvertWAV and prints seconds of audio converted per second.
// Usage: wavcon_bench <source.wav> <target.wav> <format tag> <rate> <bits> [runs]
#include <windows.h>

#include "mediautil/converter/uWavConvert.h"
#include "soundkernel/libshared/testing/BenchClock.h"
#include "soundkernel/libshared/testing/Library.h"

#include <cstdio>
#include <cstdlib>
#include <cstdint>

using vl::TSoundFileInfo;
using ConvertWAVFn = int32_t(__stdcall*)(const char*, const char*, int32_t, int32_t, int32_t, HWND);
using PropertyFn = int32_t(__stdcall*)(const char*, TSoundFileInfo*);

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: wavcon_bench <source> <target> <tag> <rate> <bits> [runs]\n");
        return 2;
    }
    const int tag = std::atoi(argv[3]), rate = std::atoi(argv[4]), bits = std::atoi(argv[5]);
    const int runs = argc > 6 ? std::atoi(argv[6]) : 3;
    vl::test::TLibrary lib("VLWavCon.dll");
    const auto convert = lib.Get<ConvertWAVFn>("ConvertWAV");
    const auto property = lib.Get<PropertyFn>("GetSoundProperty");
    if (!convert || !property) {
        std::fprintf(stderr, "VLWavCon.dll or its exports not found\n");
        return 1;
    }
    TSoundFileInfo in{};
    if (property(argv[1], &in) != 0) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        double t0 = vl::test::Now();
        int32_t r = convert(argv[1], argv[2], tag, rate, bits, nullptr);
        double t = vl::test::Now() - t0;
        if (r != 0) {
            std::fprintf(stderr, "ConvertWAV failed with %d\n", r);
            return 1;
        }
        if (t < best) best = t;
    }
    TSoundFileInfo out{};
    property(argv[2], &out);
    std::printf("VLWavCon ConvertWAV: %.0f s of audio in %.3f s = %.0f s of audio per second (best of %d); "
                "target %.1f s, format %d\n",
                in.Duration, best, in.Duration / best, runs, out.Duration, out.FormatTag);
    return 0;
}
