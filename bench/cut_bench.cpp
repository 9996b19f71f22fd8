// Cutting one second out of a 60-minute dictation (16-bit mono 11025 Hz
// PCM, 79 MB of data) against CopyFileA of the same file in the same run.
// Prints figures; asserts nothing. Argument: minutes (default 60).
#include "soundkernel/libshared/testing/BenchClock.h"
#include "soundkernel/libshared/testing/WavFixture.h"
#include "soundkernel/uSoundFileOperation.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace vl::test;

// Writes a mono 11025 Hz header whose sizes claim dataBytes, then repeats one 1 MiB block of
// pseudo-random bytes until exactly dataBytes follow it.
void MakeDictation(const std::string& path, int64_t dataBytes) {
    vl::TFileStream f(path, vl::TFileStream::fmCreate);
    auto h = vl::MakeSoundHeader(1, 11025);
    vl::test::SetSizes(h, static_cast<uint32_t>(dataBytes));
    f.WriteAll(h.data(), static_cast<int32_t>(h.size()));
    std::vector<uint8_t> block(1 << 20);
    uint32_t x = 12345;
    // Each byte is the top 8 bits of a linear congruential step from a fixed seed, so every run
    // writes the same data.
    for (auto& b : block) b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 24);
    for (int64_t left = dataBytes; left > 0;) {
        // The last write is shortened to what is left, so the data length matches the size in the
        // header even when it is not a multiple of 1 MiB.
        const int32_t k = static_cast<int32_t>(std::min<int64_t>(left, block.size()));
        f.WriteAll(block.data(), k);
        left -= k;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    char dir[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, dir);
    const std::string path = std::string(dir) + "\\cut_bench.wav";
    const std::string copy = std::string(dir) + "\\cut_bench_copy.wav";
    const vl::TSoundPartPaths work = vl::SoundPartPathsFor(std::string(dir) + "\\cut_bench_backup.wav");
    // 11025 samples a second at 2 bytes each is 22050 bytes a second; 60 minutes gives 60 * 60 *
    // 22050 = 79,380,000 bytes, the 79 MB above.
    const int64_t dataBytes = int64_t(minutes) * 60 * 22050;

    MakeDictation(path, dataBytes);
    std::printf("cut bench: %d-minute dictation, %.1f MB of data\n", minutes, dataBytes / 1e6);

    // The middle in milliseconds; for 60 minutes, 60 * 60000 / 2 = 1,800,000 ms.
    const double middle = minutes * 60000.0 / 2;
    // Three identical middle cuts give the median three figures. The end cut starts 2000 ms before
    // the end, so its 1000 ms stops one second short of it.
    struct { const char* name; double from; } cuts[] = {
        {"1 s in the middle", middle}, {"1 s in the middle", middle}, {"1 s in the middle", middle},
        {"1 s at the start (every byte moves)", 0}, {"1 s before the end", minutes * 60000.0 - 2000},
    };
    std::vector<double> copies, middles;
    for (auto& c : cuts) {
        // Removing the old copy first makes each copy create a new file.
        DeleteFileA(copy.c_str());
        double t0 = Now();
        if (!CopyFileA(path.c_str(), copy.c_str(), FALSE)) {
            std::printf("CopyFileA failed (%lu)\n", GetLastError());
            return 1;
        }
        const double tCopy = Now() - t0;
        copies.push_back(tCopy);

        // Every round opens and cuts the same file, so each round works on the file the previous
        // cut left.
        vl::TUAFStream s(path, vl::TUAFStream::fmOpenReadWrite);
        t0 = Now();
        { vl::TSoundFileOperation(s, work, c.from, c.from + 1000).Cut(); }
        const double tCut = Now() - t0;
        // The exact comparison holds because from was set from middle itself, so only the three
        // middle cuts enter the median.
        if (c.from == middle) middles.push_back(tCut);
        std::printf("  cut %-36s %8.3f s   CopyFileA %8.3f s   ratio %.2f\n", c.name, tCut, tCopy, tCut / tCopy);
    }
    std::printf("  median: cut of 1 s in the middle %.3f s, CopyFileA %.3f s, ratio %.2f\n", Median(middles),
                Median(copies), Median(middles) / Median(copies));

    DeleteFileA(path.c_str());
    DeleteFileA(copy.c_str());
    // Only the clip path of the work paths is removed here.
    DeleteFileA(work.clip.c_str());
    return 0;
}
