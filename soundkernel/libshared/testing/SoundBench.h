// The clocked sound bench as a test sees it: what a test plays into the
// default wave-out device reaches the default wave-in device at the pace of a
// real clock (tools/test.sh starts a sound server with one null sink whose
// monitor is the default source). A test plays a signal, lets the program
// under test record or play, captures what was heard, and measures it.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "soundkernel/libshared/testing/TestFiles.h"

namespace vl::test {

inline constexpr int kBenchRate = 11025;
inline constexpr double kPi = 3.14159265358979323846;

inline WAVEFORMATEX BenchFormat() {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = kBenchRate;
    f.wBitsPerSample = 16;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = kBenchRate * 2;
    return f;
}

// Seconds of the performance counter.
inline double BenchClockSeconds() {
    static const double frequency = [] {
        LARGE_INTEGER f{};
        QueryPerformanceFrequency(&f);
        return double(f.QuadPart);
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / frequency;
}

// The bench is there when the default devices are the sound server's (the
// null device names itself "default").
inline bool ClockedBenchPresent() {
    WAVEINCAPSA caps{};
    return waveInGetNumDevs() > 0 && waveInGetDevCapsA(0, &caps, sizeof caps) == MMSYSERR_NOERROR &&
           std::string(caps.szPname).find("default") == std::string::npos;
}

// What a signal source plays.
struct Signal {
    enum Kind { kSilence, kTone, kSpeech } kind = kSilence;
    double hz = 0;  // tone frequency; the speech-like sound's voice pitch
    static Signal Silence() { return {kSilence, 0}; }
    static Signal Tone(double hz) { return {kTone, hz}; }
    // A voiced sound with a pitch, formants and syllables: about four
    // syllables a second, each a vowel that rises and falls in loudness.
    static Signal Speech(double pitch = 140) { return {kSpeech, pitch}; }
};

// Sample n (at kBenchRate) of a signal; phase runs on from sample to sample.
inline int16_t SignalSample(const Signal& s, uint64_t n) {
    const double t = static_cast<double>(n) / kBenchRate;
    switch (s.kind) {
    case Signal::kTone:
        return static_cast<int16_t>(12000 * std::sin(2 * kPi * s.hz * t));
    case Signal::kSpeech: {
        const double syllable = std::sin(kPi * 4 * t);  // four loud stretches a second
        const double loud = syllable * syllable;
        double v = 0;
        for (int k = 1; k * s.hz < 3500; ++k) {
            const double f = k * s.hz;
            // Formants near 600, 1200 and 2500 Hz over a falling voice spectrum.
            const double w = 1.0 / k + 0.8 * std::exp(-std::pow((f - 600) / 150, 2)) +
                             0.5 * std::exp(-std::pow((f - 1200) / 200, 2)) +
                             0.3 * std::exp(-std::pow((f - 2500) / 300, 2));
            v += w * std::sin(2 * kPi * f * t + k);
        }
        return static_cast<int16_t>(std::lround(std::max(-30000.0, std::min(30000.0, 4000 * loud * v))));
    }
    case Signal::kSilence:
        break;
    }
    return 0;
}

// A ring of wave buffers of 16-bit samples with their headers (prepared by
// the device's owner), and a worker thread at high priority: playing and
// capturing keep pace on a busy machine.
template <int Count, int Samples>
struct WaveRing {
    std::vector<int16_t> buffers[Count];
    WAVEHDR headers[Count];
    WaveRing() {
        for (int i = 0; i < Count; ++i) {
            buffers[i].resize(Samples);
            headers[i] = WAVEHDR{};
            headers[i].lpData = reinterpret_cast<char*>(buffers[i].data());
            headers[i].dwBufferLength = Samples * 2;
        }
    }
};

template <class F>
std::thread HighPriorityThread(F work) {
    return std::thread([work] {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
        work();
    });
}

// Plays a signal into the default wave-out device without a break until it
// is destroyed; Play switches the signal within about a quarter second.
class SignalSource {
public:
    explicit SignalSource(Signal first = Signal::Silence()) : signal_(first) {
        done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        WAVEFORMATEX f = BenchFormat();
        ok_ = waveOutOpen(&out_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(done_), 0, CALLBACK_EVENT) ==
              MMSYSERR_NOERROR;
        if (!ok_) return;
        for (WAVEHDR& h : ring_.headers) {
            waveOutPrepareHeader(out_, &h, sizeof(WAVEHDR));
            h.dwFlags |= WHDR_DONE;  // free to fill
        }
        thread_ = HighPriorityThread([this] { Run(); });
    }
    ~SignalSource() {
        if (!ok_) {
            CloseHandle(done_);
            return;
        }
        stop_ = true;
        SetEvent(done_);
        thread_.join();
        waveOutReset(out_);
        for (WAVEHDR& h : ring_.headers) waveOutUnprepareHeader(out_, &h, sizeof(WAVEHDR));
        waveOutClose(out_);
        CloseHandle(done_);
    }
    SignalSource(const SignalSource&) = delete;
    SignalSource& operator=(const SignalSource&) = delete;

    bool Ok() const { return ok_; }
    void Play(Signal s) {
        std::lock_guard<std::mutex> lock(mutex_);
        signal_ = s;
    }

private:
    static constexpr int kBuffers = 6;
    static constexpr int kSamples = kBenchRate / 40;  // 25 ms each

    void Run() {
        while (!stop_) {
            for (WAVEHDR& h : ring_.headers) {
                if (!(h.dwFlags & WHDR_DONE)) continue;
                Signal s;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    s = signal_;
                }
                auto* samples = reinterpret_cast<int16_t*>(h.lpData);
                for (int i = 0; i < kSamples; ++i) samples[i] = SignalSample(s, sample_++);
                h.dwFlags &= ~WHDR_DONE;
                waveOutWrite(out_, &h, sizeof(WAVEHDR));
            }
            WaitForSingleObject(done_, 100);
        }
    }

    HWAVEOUT out_ = nullptr;
    HANDLE done_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Signal signal_;
    uint64_t sample_ = 0;
    WaveRing<kBuffers, kSamples> ring_;
    std::thread thread_;
};

// Records the default wave-in device from construction until Stop, in
// buffers of Samples samples, noting for each buffer the clock when it came
// back and how many samples were heard by then.
template <int Samples = kBenchRate / 20>  // 50 ms
class BasicCapture {
public:
    BasicCapture() {
        done_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        WAVEFORMATEX f = BenchFormat();
        ok_ = waveInOpen(&in_, WAVE_MAPPER, &f, reinterpret_cast<DWORD_PTR>(done_), 0, CALLBACK_EVENT) ==
              MMSYSERR_NOERROR;
        if (!ok_) return;
        for (WAVEHDR& h : ring_.headers) {
            waveInPrepareHeader(in_, &h, sizeof(WAVEHDR));
            waveInAddBuffer(in_, &h, sizeof(WAVEHDR));
        }
        waveInStart(in_);
        thread_ = HighPriorityThread([this] { Run(); });
    }
    ~BasicCapture() { Stop(); }
    BasicCapture(const BasicCapture&) = delete;
    BasicCapture& operator=(const BasicCapture&) = delete;

    bool Ok() const { return ok_; }
    // Ends the capture; the samples heard so far.
    const std::vector<int16_t>& Stop() {
        if (ok_ && !stopped_) {
            stopped_ = true;
            stop_ = true;
            SetEvent(done_);
            thread_.join();
            waveInReset(in_);
            for (WAVEHDR& h : ring_.headers) waveInUnprepareHeader(in_, &h, sizeof(WAVEHDR));
            waveInClose(in_);
        }
        if (done_) {
            CloseHandle(done_);
            done_ = nullptr;
        }
        return heard_;
    }
    const std::vector<int16_t>& Heard() const { return heard_; }
    // The clock (seconds of the performance counter) when sample n was heard:
    // its buffer's arrival less the samples after it in that buffer, so late
    // by no more than one buffer's delivery; -1 for a sample not heard.
    double TimeOf(size_t n) const {
        for (const auto& [when, count] : arrivals_)
            if (n < count) return when - double(count - n) / kBenchRate;
        return -1;
    }
    // The first sample heard at or after the clock t (the count of samples
    // heard when none was).
    size_t IndexAt(double t) const {
        for (const auto& [when, count] : arrivals_) {
            if (when - double(Samples) / kBenchRate >= t) return count - Samples;
            if (when >= t) return count - size_t((when - t) * kBenchRate);
        }
        return heard_.size();
    }

private:
    static constexpr int kBuffers = 400 / (Samples * 1000 / kBenchRate) + 1;  // about 0.4 s in the ring

    void Run() {
        int next = 0;
        while (!stop_) {
            while (ring_.headers[next].dwFlags & WHDR_DONE) {
                WAVEHDR& h = ring_.headers[next];
                auto* samples = reinterpret_cast<int16_t*>(h.lpData);
                heard_.insert(heard_.end(), samples, samples + h.dwBytesRecorded / 2);
                arrivals_.emplace_back(BenchClockSeconds(), heard_.size());
                h.dwFlags &= ~WHDR_DONE;
                h.dwBytesRecorded = 0;
                waveInAddBuffer(in_, &h, sizeof(WAVEHDR));
                next = (next + 1) % kBuffers;
            }
            WaitForSingleObject(done_, 50);
        }
    }

    HWAVEIN in_ = nullptr;
    HANDLE done_ = nullptr;
    bool ok_ = false;
    bool stopped_ = false;
    std::atomic<bool> stop_{false};
    WaveRing<kBuffers, Samples> ring_;
    std::vector<int16_t> heard_;
    std::vector<std::pair<double, size_t>> arrivals_;
    std::thread thread_;
};
using Capture = BasicCapture<>;

// Where the format chunk and the sound data of a RIFF WAVE image lie (each
// cut to what the image holds); false without a "data" chunk.
struct WaveParts {
    const uint8_t* format = nullptr;
    size_t formatSize = 0;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
};
inline bool FindWaveParts(const Bytes& b, WaveParts& parts) {
    auto le32 = [&](size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24); };
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const uint32_t size = le32(at + 4);
        const size_t held = std::min<size_t>(size, b.size() - at - 8);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0) {
            parts.format = b.data() + at + 8;
            parts.formatSize = held;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            parts.data = b.data() + at + 8;
            parts.dataSize = held;
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// The sound data of a 16-bit mono PCM wave file (empty for anything else).
inline std::vector<int16_t> PcmSamples(const std::string& path) {
    const Bytes b = ReadAll(path);
    WaveParts w;
    if (!FindWaveParts(b, w) || !w.format || w.formatSize < 16) return {};
    const uint8_t* f = w.format;
    if (!(f[0] == 1 && f[1] == 0 && f[2] == 1 && f[14] == 16)) return {};
    std::vector<int16_t> s(w.dataSize / 2);
    std::memcpy(s.data(), w.data, s.size() * 2);
    return s;
}

// What a stretch of sound holds, in windows of 50 ms: each window is quiet,
// one of the tones asked about (most of its energy at that frequency), or
// other sound. The bench's wave-out path through Wine can skip a beat on a
// loaded machine (a few hundredths of a second of silence inside a tone, seen
// here as "other"): measures of length count every window that is not quiet,
// and a tone needs to fill most of its stretch, not all of it.
class SoundProfile {
public:
    static constexpr double kWindow = 0.05;

    SoundProfile(const std::vector<int16_t>& samples, std::vector<double> tones, int rate = kBenchRate)
        : tones_(std::move(tones)) {
        const size_t n = static_cast<size_t>(rate * kWindow);
        for (size_t at = 0; at + n <= samples.size(); at += n) {
            double energy = 0;
            for (size_t i = 0; i < n; ++i) energy += double(samples[at + i]) * samples[at + i];
            const double rms = std::sqrt(energy / n);
            int kind = kOther;
            if (rms < 300) {
                kind = kQuiet;
            } else {
                for (size_t t = 0; t < tones_.size(); ++t) {
                    if (Share(samples.data() + at, n, tones_[t], rate, energy) > 0.6) kind = static_cast<int>(t);
                }
            }
            windows_.push_back(kind);
        }
    }

    double Seconds() const { return windows_.size() * kWindow; }
    // Seconds of the tone asked about as the t-th frequency.
    double ToneSeconds(size_t t) const { return Count(static_cast<int>(t)) * kWindow; }
    double QuietSeconds() const { return Count(kQuiet) * kWindow; }
    double OtherSeconds() const { return Count(kOther) * kWindow; }
    // Seconds that are not quiet.
    double SoundSeconds() const { return Seconds() - QuietSeconds(); }
    // Where the t-th tone is first heard, in seconds from the start (the
    // length when it is never heard).
    double FirstHeard(size_t t) const {
        for (size_t i = 0; i < windows_.size(); ++i) {
            if (windows_[i] == static_cast<int>(t)) return i * kWindow;
        }
        return Seconds();
    }
    // From the first to the last window that is not quiet.
    double SoundSpan() const {
        size_t first = windows_.size(), last = 0;
        for (size_t i = 0; i < windows_.size(); ++i) {
            if (windows_[i] == kQuiet) continue;
            first = std::min(first, i);
            last = i + 1;
        }
        return last > first ? (last - first) * kWindow : 0;
    }
    // The sound as a sequence of stretches, for messages: "700Hz 2.95s, quiet 0.10s, ...".
    std::string Describe() const {
        std::string s;
        for (size_t i = 0; i < windows_.size();) {
            size_t j = i;
            while (j < windows_.size() && windows_[j] == windows_[i]) ++j;
            char part[64];
            std::snprintf(part, sizeof part, "%s%s %.2fs", s.empty() ? "" : ", ", Name(windows_[i]).c_str(),
                          (j - i) * kWindow);
            s += part;
            i = j;
        }
        return s.empty() ? "nothing" : s;
    }

private:
    static constexpr int kQuiet = -1, kOther = -2;

    // The share of a window's energy at one frequency (Goertzel).
    static double Share(const int16_t* x, size_t n, double hz, int rate, double energy) {
        const double w = 2 * kPi * hz / rate, c = 2 * std::cos(w);
        double s1 = 0, s2 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double s0 = x[i] + c * s1 - s2;
            s2 = s1;
            s1 = s0;
        }
        const double power = s1 * s1 + s2 * s2 - c * s1 * s2;  // |X(f)|^2
        return energy > 0 ? 2 * power / (n * energy) : 0;
    }
    int Count(int kind) const {
        int n = 0;
        for (int k : windows_) n += k == kind;
        return n;
    }
    std::string Name(int kind) const {
        if (kind == kQuiet) return "quiet";
        if (kind == kOther) return "other";
        char s[32];
        std::snprintf(s, sizeof s, "%gHz", tones_[kind]);
        return s;
    }

    std::vector<double> tones_;
    std::vector<int> windows_;
};

}  // namespace vl::test
