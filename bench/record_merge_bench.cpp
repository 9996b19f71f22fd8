// The recording path and the insert merge of the sound kernel, against
// references measured in the same run. Prints figures; asserts nothing.
// - GSM 6.10 recording: converted writes of recorded PCM buffers, in seconds
//   of audio per second.
// - Insert merge: a 10 s take merged into a 60-minute PCM dictation (at the
//   start, the worst case, and in the middle), against CopyFileA of the same
//   dictation.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "soundkernel/TVLAudioPlayer.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/uUAFRW.h"
#include "soundkernel/libshared/testing/BenchClock.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/uAudioMain.h"

namespace {

using namespace vl::test;

// Supplies the zero-filled marker table the stream asks for. host is declared before the stream in
// GsmRecording, so it is destroyed after it.
struct Host : vl::IUAFHost {
    uint8_t table[vl::kMarkerTableBytes] = {};
    uint8_t* MarkerTable() override { return table; }
};

void GsmRecording() {
    const std::string path = Here("bench_gsm.wav");
    vl::WriteSoundHeader(path, 49, 11025);
    Host host;
    vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
    // block is what the stream gives for 8192. Each write hands it block bytes of PCM, which is
    // block / 2 samples.
    const uint32_t block = s.BlockSize(8192);
    std::vector<int16_t> pcm(block / 2);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(6000 * std::sin(i * 0.25) + 500 * std::sin(i * 1.7));
    const double seconds = 300;
    // 300 s at 22050 bytes a second; with a block of 8192 that is 6,615,000 / 8192, or 807
    // buffers.
    const int buffers = static_cast<int>(seconds * 22050 / block);
    double t0 = Now();
    for (int b = 0; b < buffers; ++b) s.WriteConverted(pcm.data(), block);
    double t = Now() - t0;
    // Audio is recomputed from the whole buffers written, so the dropped fraction is not counted.
    double audio = double(buffers) * block / 22050;
    std::printf("GSM 6.10 recording path: %.0f s of audio in %.3f s = %.0f s of audio per second (%u-byte buffers, %d bytes written)\n",
                audio, t, audio / t, block, s.dataSize);
    DeleteFileA(path.c_str());
}

std::string MakeDictation(const char* name, uint32_t seconds) {
    std::string path = Here(name);
    std::vector<uint8_t> head = vl::MakeSoundHeader(1, 11025);
    // 3600 * 22050 = 79,380,000 bytes, within uint32_t.
    const uint32_t data = seconds * 22050;
    vl::test::SetSizes(head, data);
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put;
    // Only the first 44 bytes of head are written ahead of the data.
    WriteFile(h, head.data(), 44, &put, nullptr);
    std::vector<uint8_t> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 31);
    for (uint32_t left = data; left > 0;) {
        // The last write is shortened to what is left, so exactly data bytes follow the header.
        DWORD n = std::min<uint32_t>(left, chunk.size());
        WriteFile(h, chunk.data(), n, &put, nullptr);
        left -= n;
    }
    CloseHandle(h);
    return path;
}

double Merge(const std::string& path, double atMs) {
    vl::SoundFileInfo info{};
    vl::TVLAudioPlayer p(path, info);
    // The position is set in milliseconds before insert mode is switched on.
    p.stream->TimeSet(atMs);
    p.stream->insertMode = true;
    std::vector<int16_t> take(4096, 1234);
    // 10 * 22050 / 8192 is 26, and one more gives 27 writes of 8192 bytes (4096 samples) = 221,184
    // bytes, just over the 220,500 of 10 s.
    for (int i = 0; i < 10 * 22050 / 8192 + 1; ++i) p.stream->WriteConverted(take.data(), 8192);
    // Only the merge is timed, not the writes that built the take.
    double t0 = Now();
    p.MergeInsertTake();
    return Now() - t0;
}

void InsertMerge() {
    const std::string path = MakeDictation("bench_60min.wav", 3600);
    const std::string copy = Here("bench_copy.wav");
    double t0 = Now();
    CopyFileA(path.c_str(), copy.c_str(), FALSE);
    double tc = Now() - t0;
    DeleteFileA(copy.c_str());
    double tStart = Merge(path, 0);
    double tMiddle = Merge(path, 1800 * 1000.0);
    t0 = Now();
    // The second copy is of the file as both merges left it.
    CopyFileA(path.c_str(), copy.c_str(), FALSE);
    double tc2 = Now() - t0;
    DeleteFileA(copy.c_str());
    // The faster of the two copies is taken as the reference.
    double ref = std::min(tc, tc2);
    std::printf("CopyFileA of a 60-minute PCM dictation (%.1f MB): %.3f s (runs %.3f / %.3f)\n",
                vl::FileSizeOf(path) / 1e6, ref, tc, tc2);
    std::printf("10 s insert merged at the start:  %.3f s = %.2f x the copy\n", tStart, tStart / ref);
    std::printf("10 s insert merged in the middle: %.3f s = %.2f x the copy\n", tMiddle, tMiddle / ref);
    DeleteFileA(path.c_str());
}

}  // namespace

int main() {
    // sync is constructed before either measurement and lives until main returns.
    vl::TSyncHelper sync;
    GsmRecording();
    InsertMerge();
    return 0;
}
