// Throughput of VLCrypto.dll: encrypts (and decrypts back) a given file through
// the exports and prints MB/s (10^6 bytes of plain data per second).
// Usage: crypto_bench <plain file> <bex file> <key> [runs]
#include <windows.h>

#include "soundkernel/libshared/testing/BenchClock.h"
#include "soundkernel/libshared/testing/Library.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// winbase.h maps these names to the file-system encryption functions.
#undef EncryptFile
#undef DecryptFile

using CryptFn = BYTE(__stdcall*)(const char*, const char*, const char*);

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: crypto_bench <plain> <bex> <key> [runs]\n");
        return 2;
    }
    const int runs = argc > 4 ? std::atoi(argv[4]) : 3;
    vl::test::TLibrary lib("VLCrypto.dll");
    const auto enc = lib.Get<CryptFn>("EncryptFile");
    const auto dec = lib.Get<CryptFn>("DecryptFile");
    if (!enc || !dec) {
        std::fprintf(stderr, "VLCrypto.dll or its exports not found\n");
        return 1;
    }
    WIN32_FILE_ATTRIBUTE_DATA fa;
    if (!GetFileAttributesExA(argv[1], GetFileExInfoStandard, &fa)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const double mb = (double(fa.nFileSizeHigh) * 4294967296.0 + fa.nFileSizeLow) / 1e6;
    std::string back = std::string(argv[2]) + ".back";
    double bestEnc = 1e30, bestDec = 1e30;
    for (int i = 0; i < runs; ++i) {
        double t0 = vl::test::Now();
        if (enc(argv[1], argv[2], argv[3]) != 1) { std::fprintf(stderr, "EncryptFile failed\n"); return 1; }
        double t1 = vl::test::Now();
        if (dec(argv[2], back.c_str(), argv[3]) != 1) { std::fprintf(stderr, "DecryptFile failed\n"); return 1; }
        double t2 = vl::test::Now();
        if (t1 - t0 < bestEnc) bestEnc = t1 - t0;
        if (t2 - t1 < bestDec) bestDec = t2 - t1;
    }
    DeleteFileA(back.c_str());
    std::printf("VLCrypto EncryptFile: %.1f MB in %.3f s = %.1f MB/s (best of %d)\n", mb, bestEnc, mb / bestEnc, runs);
    std::printf("VLCrypto DecryptFile: %.1f MB in %.3f s = %.1f MB/s (best of %d)\n", mb, bestDec, mb / bestDec, runs);
    return 0;
}
