// Conversion speed of VLWavCon.dll: converts a given WAVE file with
// ConvertWAV and prints seconds of audio converted per second. For a 16-bit
// PCM source and GSM 6.10 it also runs a bare loop of the same ACM
// conversion on the same data (read, convert, write, nothing else) and
// prints the converter's overhead over it.
// Usage: wavcon_bench <source.wav> <target.wav> <format tag> <rate> <bits> [runs]
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include "mediautil/converter/uWavConvert.h"
#include "soundkernel/libshared/testing/BenchClock.h"
#include "soundkernel/libshared/testing/Library.h"

#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using vl::TSoundFileInfo;
using ConvertWAVFn = int32_t(__stdcall*)(const char*, const char*, int32_t, int32_t, int32_t, HWND);
using PropertyFn = int32_t(__stdcall*)(const char*, TSoundFileInfo*);

namespace {

// Offset and size of the "data" chunk of a plain RIFF WAVE file.
bool FindData(HANDLE f, DWORD& offset, DWORD& size) {
    uint8_t head[12];
    DWORD got = 0;
    if (!ReadFile(f, head, 12, &got, nullptr) || got != 12 || std::memcmp(head, "RIFF", 4) != 0) return false;
    DWORD pos = 12;
    for (;;) {
        uint8_t ck[8];
        if (!ReadFile(f, ck, 8, &got, nullptr) || got != 8) return false;
        DWORD len;
        std::memcpy(&len, ck + 4, 4);
        pos += 8;
        if (std::memcmp(ck, "data", 4) == 0) {
            offset = pos;
            size = len;
            return true;
        }
        pos += len + (len & 1);
        SetFilePointer(f, LONG(pos), nullptr, FILE_BEGIN);
    }
}

// One pass of the bare loop: the source's sound data through one ACM
// stream into a raw output file; seconds, or a negative value on failure.
double BareGsmLoop(const char* source, const std::string& target, int rate) {
    HANDLE in = CreateFileA(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                            nullptr);
    HANDLE out = CreateFileA(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    double seconds = -1;
    DWORD offset = 0, size = 0;
    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, DWORD(rate), DWORD(rate) * 2, 2, 16, 0};
    struct {
        WAVEFORMATEX wfx;
        WORD samplesPerBlock;
    } gsm{{WAVE_FORMAT_GSM610, 1, DWORD(rate), DWORD(rate) * 65 / 320, 65, 0, 2}, 320};
    HACMSTREAM stream = nullptr;
    const double t0 = vl::test::Now();
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && FindData(in, offset, size) &&
        acmStreamOpen(&stream, nullptr, &pcm, &gsm.wfx, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) == 0) {
        // Whole GSM blocks per pass: 640 bytes of PCM make one 65-byte block.
        const DWORD srcSize = 640 * 100;
        std::vector<uint8_t> src(srcSize), dst(65 * 100 + 65);
        ACMSTREAMHEADER h{};
        h.cbStruct = sizeof h;
        h.pbSrc = src.data();
        h.cbSrcLength = srcSize;
        h.pbDst = dst.data();
        h.cbDstLength = DWORD(dst.size());
        acmStreamPrepareHeader(stream, &h, 0);
        bool ok = true;
        for (DWORD left = size; left && ok;) {
            DWORD want = left < srcSize ? left : srcSize, got = 0;
            ok = ReadFile(in, src.data(), want, &got, nullptr) && got == want;
            left -= want;
            if (!left && got % 640) {
                std::memset(src.data() + got, 0, 640 - got % 640);  // the last block padded with silence
                got += 640 - got % 640;
            }
            h.cbSrcLength = got;
            DWORD put = 0;
            ok = ok && acmStreamConvert(stream, &h, ACM_STREAMCONVERTF_BLOCKALIGN) == 0 &&
                 WriteFile(out, dst.data(), h.cbDstLengthUsed, &put, nullptr);
        }
        h.cbSrcLength = srcSize;
        acmStreamUnprepareHeader(stream, &h, 0);
        acmStreamClose(stream, 0);
        if (ok) seconds = vl::test::Now() - t0;
    }
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    DeleteFileA(target.c_str());
    return seconds;
}

}  // namespace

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
    if (tag == WAVE_FORMAT_GSM610 && in.FormatTag == WAVE_FORMAT_PCM && in.BitsPerSample == 16 && in.Channels == 1 &&
        int(in.SampleRate) == rate) {
        double bare = 1e30;
        const std::string raw = std::string(argv[2]) + ".bare";
        for (int i = 0; i < runs; ++i) {
            double t = BareGsmLoop(argv[1], raw, rate);
            if (t < 0) {
                std::fprintf(stderr, "bare ACM loop failed\n");
                return 1;
            }
            if (t < bare) bare = t;
        }
        std::printf("bare ACM loop: %.0f s of audio in %.3f s = %.0f s of audio per second (best of %d)\n",
                    in.Duration, bare, in.Duration / bare, runs);
        std::printf("converter overhead over the bare loop: %.1f %%\n", (best / bare - 1) * 100);
    }
    return 0;
}
