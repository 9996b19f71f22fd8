// What the user loses of the first word, and what a pause lets through, on
// the clocked bench (tools/bench-recorder.sh runs it with the sound server of
// the bench): VLPC.exe records what the bench plays into the sound server's
// sink while this program records the same sound itself, noting when each of
// its buffers came in. A change of tone that both hear ties a place in the
// dictation to a moment on the clock, so the moment of the dictation's first
// sample follows, and with it the time from the record key to that sample.
//  - first take: key, then the tone starts; the tone's onset in the file.
//  - pause: the take is paused while another tone plays for 2 s; how much of
//    that tone reaches the file (it should be none).
//  - later take: the key resumes, then the tone changes; the change in the
//    file against the take's start there.
// Prints figures; asserts nothing.
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <tuple>
#include <string>
#include <utility>
#include <vector>

#include "recorder/testing/ProgramWindows.h"
#include "soundkernel/libshared/testing/SoundBench.h"

namespace {

using vl::test::kBenchRate;
using vl::test::Signal;
using vl::test::SignalSource;

constexpr int kRecordKey = 1100;
constexpr double kBeep = 1000;  // the kernel's start beep
constexpr double kToneA = 700, kToneB = 1900, kToneC = 1100, kToneD = 2900;
constexpr int kWindow = kBenchRate / 200;  // 5 ms

double Seconds() { return vl::test::BenchClockSeconds(); }

// 10 ms buffers: the arrivals tie the heard samples to the clock closely.
using ClockedCapture = vl::test::BasicCapture<kBenchRate / 100>;

// Energy of one frequency in samples [from, from + n) (Goertzel), against the
// window's whole energy: near 1 when the window is that tone.
double ToneShare(const std::vector<int16_t>& s, size_t from, size_t n, double hz) {
    const double w = 2 * vl::test::kPi * hz / kBenchRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, total = 0;
    for (size_t i = from; i < from + n && i < s.size(); ++i) {
        const double x = s[i];
        const double s0 = x + c * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += x * x;
    }
    if (total < 1e3 * n) return 0;  // quiet
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return power / (total * n / 2);
}

// The first window at or after sample from that is mostly the tone; -1 for none.
long FirstWindowOf(const std::vector<int16_t>& s, size_t from, double hz) {
    for (size_t i = from; i + kWindow <= s.size(); i += kWindow)
        if (ToneShare(s, i, kWindow, hz) > 0.5) return long(i);
    return -1;
}

// The end of the last window in [from, to) that is mostly the tone; -1 for none.
long LastWindowEnd(const std::vector<int16_t>& s, size_t from, size_t to, double hz) {
    long end = -1;
    for (size_t i = from; i + kWindow <= std::min(to, s.size()); i += kWindow)
        if (ToneShare(s, i, kWindow, hz) > 0.5) end = long(i + kWindow);
    return end;
}

size_t WindowsOf(const std::vector<int16_t>& s, double hz) {
    size_t n = 0;
    for (size_t i = 0; i + kWindow <= s.size(); i += kWindow)
        if (ToneShare(s, i, kWindow, hz) > 0.5) ++n;
    return n;
}

// The dictation's sound as 16-bit PCM at the bench rate (GSM 6.10 decoded
// through the platform's codec); empty when it cannot be read.
std::vector<int16_t> DictationSamples(const std::string& path) {
    std::vector<int16_t> out;
    const vl::test::Bytes file = vl::test::ReadAll(path);
    vl::test::WaveParts parts;
    if (!vl::test::FindWaveParts(file, parts) || !parts.format || parts.formatSize < 16) return out;
    std::vector<uint8_t> fmt(parts.format, parts.format + parts.formatSize);
    const uint8_t* data = parts.data;
    const uint32_t dataBytes = uint32_t(parts.dataSize);
    fmt.resize(std::max<size_t>(fmt.size(), sizeof(WAVEFORMATEX)));
    auto* src = reinterpret_cast<WAVEFORMATEX*>(fmt.data());
    if (src->wFormatTag == WAVE_FORMAT_PCM) {
        out.resize(dataBytes / 2);
        std::memcpy(out.data(), data, out.size() * 2);
        return out;
    }
    WAVEFORMATEX pcm = vl::test::BenchFormat();
    HACMSTREAM stream = nullptr;
    if (acmStreamOpen(&stream, nullptr, src, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0) return out;
    DWORD pcmBytes = 0;
    acmStreamSize(stream, dataBytes, &pcmBytes, ACM_STREAMSIZEF_SOURCE);
    std::vector<uint8_t> in(data, data + dataBytes), decoded(pcmBytes + 4096);
    ACMSTREAMHEADER h{};
    h.cbStruct = sizeof h;
    h.pbSrc = in.data();
    h.cbSrcLength = dataBytes;
    h.pbDst = decoded.data();
    h.cbDstLength = DWORD(decoded.size());
    acmStreamPrepareHeader(stream, &h, 0);
    acmStreamConvert(stream, &h, 0);
    acmStreamUnprepareHeader(stream, &h, 0);
    acmStreamClose(stream, 0);
    out.resize(h.cbDstLengthUsed / 2);
    std::memcpy(out.data(), decoded.data(), out.size() * 2);
    return out;
}

}  // namespace

int main() {
    if (!vl::test::ClockedBenchPresent()) {
        std::printf("record latency: the clocked bench is not there (tools/bench-recorder.sh starts it)\n");
        return 1;
    }
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof cwd, cwd);
    const std::string folder = cwd, dict = folder + "\\latencybench";
    CreateDirectoryA(dict.c_str(), nullptr);
    const std::string wav = dict + "\\LAT001.wav";
    DeleteFileA(wav.c_str());
    vltest::SettingsKeeper settings({"NetworkDrive", "BKZ", "Counter", "IPC", "VOS"});
    vltest::SettingsKeeper::Set("NetworkDrive", dict.c_str());
    vltest::SettingsKeeper::Set("BKZ", "LAT");
    vltest::SettingsKeeper::Set("Counter", "0");
    vltest::SettingsKeeper::Set("IPC", nullptr);
    vltest::SettingsKeeper::Set("VOS", "0");  // every sample counts, no voice activation

    SignalSource source;
    ClockedCapture capture;
    PROCESS_INFORMATION pi = vltest::StartProgram("", folder);
    HWND main = nullptr;
    const double t0 = Seconds();
    while (Seconds() - t0 < 60) {
        if ((main = vltest::MainWindowOf(pi.dwProcessId)) && IsWindowEnabled(GetDlgItem(main, kRecordKey))) break;
        Sleep(10);
    }
    if (!source.Ok() || !capture.Ok() || !main) {
        std::printf("record latency: the bench or the recorder did not start\n");
        return 1;
    }
    Sleep(1500);
    // First take: the key, then tone A. A capture of this program's own,
    // opened at the same moment, measures how the method itself reads a
    // capture whose start is known.
    const double key1 = Seconds();
    vltest::SpaceKey(main);
    auto own = std::make_unique<ClockedCapture>();
    Sleep(700);
    source.Play(Signal::Tone(kToneA));
    Sleep(1500);
    vltest::SpaceKey(main);  // pause
    own->Stop();
    Sleep(300);
    source.Play(Signal::Tone(kToneB));  // heard only while paused
    Sleep(2000);
    source.Play(Signal::Tone(kToneC));
    Sleep(700);
    // Later take: the key while C plays, then D.
    const double key2 = Seconds();
    vltest::SpaceKey(main);
    Sleep(700);
    source.Play(Signal::Tone(kToneD));
    Sleep(1500);
    source.Play(Signal::Silence());
    Sleep(300);
    PROCESS_INFORMATION quit = vltest::StartProgram("-q", folder);
    WaitForSingleObject(quit.hProcess, 30000);
    WaitForSingleObject(pi.hProcess, 30000);
    capture.Stop();

    const std::vector<int16_t> file = DictationSamples(wav);
    const std::vector<int16_t>& heard = capture.Heard();
    const long fileA = FirstWindowOf(file, 0, kToneA), heardA = FirstWindowOf(heard, 0, kToneA);
    const long fileC = FirstWindowOf(file, 0, kToneC);
    const long fileD = FirstWindowOf(file, fileC < 0 ? 0 : size_t(fileC), kToneD);
    const long heardC = FirstWindowOf(heard, heardA < 0 ? 0 : size_t(heardA), kToneC);
    const long heardD = FirstWindowOf(heard, heardC < 0 ? 0 : size_t(heardC), kToneD);
    if (file.empty() || fileA < 0 || heardA < 0 || fileC < 0 || fileD < 0 || heardD < 0) {
        std::printf("record latency: the tones were not found (file %zu samples, heard %zu)\n", file.size(),
                    heard.size());
        return 1;
    }
    // The moment of the file's first sample, and of the later take's first.
    const double first1 = capture.TimeOf(size_t(heardA)) - double(fileA) / kBenchRate;
    const double first2 = capture.TimeOf(size_t(heardD)) - double(fileD - fileC) / kBenchRate;
    const double leaked = double(WindowsOf(file, kToneB)) * kWindow / kBenchRate;
    const long ownA = FirstWindowOf(own->Heard(), 0, kToneA);
    if (ownA >= 0) {
        const double ownFirst = capture.TimeOf(size_t(heardA)) - double(ownA) / kBenchRate;
        std::printf("the method on a capture of its own opened with the key: first sample %.0f ms after the key\n",
                    (ownFirst - key1) * 1000);
    }
    std::printf("record key to the first sample in the dictation: first take %.0f ms, later take %.0f ms "
                "(5 ms windows; the bench's own buffers are 10 ms)\n",
                (first1 - key1) * 1000, (first2 - key2) * 1000);
    // The kernel sounds its start beep before it opens the microphone.
    for (auto [key, first, name] : {std::tuple{key1, first1, "first"}, std::tuple{key2, first2, "later"}}) {
        const long beepEnd = LastWindowEnd(heard, capture.IndexAt(key), capture.IndexAt(key + 0.6), kBeep);
        if (beepEnd >= 0) {
            const double end = capture.TimeOf(size_t(beepEnd) - 1);
            std::printf("  %s take: the start beep sounds until %.0f ms after the key; the first sample follows "
                        "%.0f ms after the beep\n",
                        name, (end - key) * 1000, (first - end) * 1000);
        }
    }
    std::printf("pause to resume: %.0f ms of the 2 s of sound heard while paused are in the dictation\n",
                leaked * 1000);

    DeleteFileA(wav.c_str());
    RemoveDirectoryA(dict.c_str());
    return 0;
}
