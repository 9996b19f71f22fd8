// The kernel on the clocked bench: real time and real sound. A signal played
// into the bench's sink is what the kernel's microphone hears; what the
// kernel plays is captured from the sink's monitor.
#include "soundkernel/uAudioMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/testing/BenchClock.h"
#include "soundkernel/libshared/testing/Pump.h"
#include "soundkernel/libshared/testing/SoundBench.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

namespace {

using namespace vl::test;

constexpr double kToneA = 700, kToneB = 1800, kToneC = 1100;
// One input buffer of the kernel: 8192 bytes of 16-bit mono at 11025 Hz.
constexpr double kBuffer = 8192.0 / 2 / kBenchRate;

// The longest time the test's thread went without running its messages
// since the current take began: on a loaded machine the whole process is
// held up now and then, Wine's audio threads with it, and the sound server
// drops what they did not fetch in time.
double g_longestStall = 0;

// The real time a take ran: from before to after the command that started
// it, until before and after the command that ended it. What the file holds
// of it matches within one buffer: the sound reaches the kernel a little
// late, so a take lacks some of its end and may carry a little from before
// its start or, after a pause, the last moment before the pause. On a
// loaded machine a take may lack a second buffer's worth, and as much again
// as the longest stall of this process during it.
struct Span {
    double begin = 0, began = 0, end = 0, ended = 0, stall = 0;
    void Begin() {
        begin = Now();
        g_longestStall = 0;
    }
    void Began() { began = Now(); }
    void End() { end = Now(); }
    void Ended() {
        ended = Now();
        stall = g_longestStall;
    }
    double Least() const { return end - began - 2 * kBuffer - stall; }
    double Most() const { return ended - begin + kBuffer; }
    void ExpectHolds(double seconds, const std::string& what) const {
        EXPECT_GE(seconds, Least()) << what << " (longest stall " << stall << " s)";
        EXPECT_LE(seconds, Most()) << what;
    }
};

int32_t TextSlot(const std::string& s) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(s.c_str())); }

class ClockedKernel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ClockedBenchPresent()) << "the default wave devices are not the clocked bench's";
        sync_ = std::make_unique<vl::TSyncHelper>();
        vl::ResetKernel();
        source_ = std::make_unique<SignalSource>();
        ASSERT_TRUE(source_->Ok());
    }
    void TearDown() override {
        Force(vl::RECORDER_CLOSE_SOUNDFILE, 0);
        vl::ResetKernel();
        source_.reset();
        sync_.reset();
    }

    int32_t Force(int32_t command, int32_t param) { return vl::ForceAudio(nullptr, command, &param, &info_); }
    int32_t Force(int32_t command, const std::string& text) { return Force(command, TextSlot(text)); }
    int32_t State() {
        int32_t state = -1;
        vl::ReturnAudio(vl::AM_QUERY_STATE, &state, nullptr, nullptr, &info_);
        return state;
    }
    double PositionMs() {
        double ms = -1;
        vl::ReturnAudio(vl::AM_QUERY_POSITION, nullptr, &ms, nullptr, &info_);
        return ms;
    }
    // Seconds of sound in the open dictation, as the kernel reports them.
    double RecordedSeconds() {
        State();  // refreshes the record
        return info_.Duration;
    }
    // Lets the kernel work for the given seconds of real time.
    static void Run(double seconds) {
        const double end = Now() + seconds;
        double last = Now();
        PumpUntil(
            [&] {
                const double now = Now();
                g_longestStall = std::max(g_longestStall, now - last);
                last = now;
                return now >= end;
            },
            static_cast<DWORD>(seconds * 1000) + 5000);
    }
    void Hear(Signal s, double settle = 0.5) {
        source_->Play(s);
        Run(settle);  // until the sink plays it
    }
    // A new dictation at path, recording from now on.
    void StartRecording(const std::string& path) {
        DeleteFileA(path.c_str());
        ASSERT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, path), 0);
        info_.FormatTag = 1;  // PCM, 11025 Hz
        info_.SampleRate = kBenchRate;
        ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0), 0);
        ASSERT_EQ(State(), vl::rsRecording);
    }

    std::unique_ptr<vl::TSyncHelper> sync_;
    std::unique_ptr<SignalSource> source_;
    vl::SoundFileInfo info_{};
};

TEST_F(ClockedKernel, TakeLengthMatchesTheTimeRecorded) {
    const std::string path = Here("take.wav");
    Hear(Signal::Tone(kToneA));
    Span take;
    take.Begin();
    StartRecording(path);
    take.Began();
    Run(3.0);
    take.End();
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0), 0);  // pause
    take.Ended();
    ASSERT_EQ(State(), vl::rsPaused);
    Run(0.5);
    const double reported = RecordedSeconds();
    const double position = PositionMs() / 1000;
    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);

    const std::vector<int16_t> samples = PcmSamples(path);
    const double inFile = double(samples.size()) / kBenchRate;
    const SoundProfile heard(samples, {kToneA});
    take.ExpectHolds(inFile, heard.Describe());
    EXPECT_NEAR(reported, inFile, 0.01);
    EXPECT_NEAR(position, inFile, 0.05);
    // It is the tone that was heard, from start to end.
    EXPECT_GE(heard.SoundSeconds(), inFile - 0.1) << heard.Describe();
    EXPECT_GE(heard.ToneSeconds(0), 0.5 * inFile) << heard.Describe();
}

// The two ways a take is paused and resumed: the kernel's own toggle, and
// the recorder's (pause sends play, which ends the input; record beeps and
// starts the input again).
struct PauseWay {
    const char* name;
    bool recorderVerbs;
};

class ClockedPause : public ClockedKernel, public ::testing::WithParamInterface<PauseWay> {
protected:
    void Pause() {
        if (GetParam().recorderVerbs) {
            ASSERT_EQ(Force(vl::PLAYER_PLAY_SOUNDFILE, 0), 0);
        } else {
            ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0), 0);
        }
        ASSERT_NE(State(), vl::rsRecording);
    }
    void Resume() {
        if (GetParam().recorderVerbs) {
            ASSERT_EQ(Force(vl::RECORDER_BEEP, 1), 0);
            ASSERT_EQ(Force(vl::RECORDER_VOICEACTIVATION, 0), 0);
        }
        ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0), 0);
        ASSERT_EQ(State(), vl::rsRecording);
    }
};

TEST_P(ClockedPause, NothingOfThePausedTimeReachesTheFile) {
    const std::string path = Here("pause.wav");
    Hear(Signal::Tone(kToneA));
    Span first, second;
    first.Begin();
    StartRecording(path);
    first.Began();
    Run(3.0);
    first.End();
    Pause();
    first.Ended();
    // While paused the microphone hears another tone, and a third one well
    // before the take resumes.
    Hear(Signal::Tone(kToneB), 1.4);
    Hear(Signal::Tone(kToneC), 0.6);
    second.Begin();
    Resume();
    second.Began();
    Run(3.0);
    second.End();
    Pause();
    second.Ended();
    Run(0.3);
    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);

    const std::vector<int16_t> samples = PcmSamples(path);
    const SoundProfile heard(samples, {kToneA, kToneB, kToneC});
    const std::string what = heard.Describe();
    EXPECT_LE(heard.ToneSeconds(1), 0.1) << "the paused time was recorded: " << what;
    EXPECT_LE(heard.QuietSeconds(), 0.4) << what;
    // The second take starts where the third tone is first heard.
    const double firstTake = heard.FirstHeard(2), secondTake = heard.Seconds() - firstTake;
    first.ExpectHolds(firstTake, "first take: " + what);
    second.ExpectHolds(secondTake, "second take: " + what);
    EXPECT_GE(heard.ToneSeconds(0), 0.5 * firstTake) << what;
    EXPECT_GE(heard.ToneSeconds(2), 0.5 * secondTake) << what;
}

INSTANTIATE_TEST_SUITE_P(Ways, ClockedPause,
                         ::testing::Values(PauseWay{"KernelToggle", false}, PauseWay{"RecorderVerbs", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClockedKernel, VoiceActivationRecordsOnlyWhileSomethingIsHeard) {
    const std::string path = Here("voice.wav");
    ASSERT_EQ(Force(vl::RECORDER_VOICEACTIVATION, 1), 0);
    ASSERT_EQ(Force(vl::RECORDER_VOICEACTIVATION_STEP, 2), 0);
    Hear(Signal::Silence());
    StartRecording(path);

    Run(2.0);
    EXPECT_EQ(RecordedSeconds(), 0.0) << "silence was recorded";
    EXPECT_EQ(State(), vl::rsRecording);

    struct Stretch {
        const char* what;
        Signal signal;
        bool recorded;
    } stretches[] = {
        {"a tone", Signal::Tone(kToneA), true},
        {"silence", Signal::Silence(), false},
        {"speech", Signal::Speech(), true},
        {"silence after speech", Signal::Silence(), false},
    };
    for (const Stretch& s : stretches) {
        const double before = RecordedSeconds();
        source_->Play(s.signal);
        const double start = Now();
        Run(2.5);
        const double wall = Now() - start;
        const double grown = RecordedSeconds() - before;
        if (s.recorded) {
            EXPECT_NEAR(grown, wall, 2 * kBuffer) << s.what;
        } else {
            EXPECT_LE(grown, 2 * kBuffer) << s.what << " kept being recorded";
        }
        EXPECT_EQ(State(), vl::rsRecording) << s.what;
    }
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0), 0);
    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);
    const SoundProfile heard(PcmSamples(path), {kToneA});
    EXPECT_GE(heard.ToneSeconds(0), 2.0) << heard.Describe();
}

TEST_F(ClockedKernel, PlaybackIsHeard) {
    // Half a second of silence, two seconds of a tone, half a second of silence.
    const std::string path = Here("play.wav");
    const size_t quiet = kBenchRate / 2, tone = 2 * kBenchRate;
    WriteAll(path, PcmWave(Samples16(quiet + tone + quiet, [&](size_t i) {
                 return i < quiet || i >= quiet + tone ? int16_t(0) : SignalSample(Signal::Tone(kToneA), i);
             })));
    source_.reset();  // nothing else plays into the sink
    Capture capture;
    ASSERT_TRUE(capture.Ok());
    Run(0.2);
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    const double start = Now();
    ASSERT_EQ(Force(vl::PLAYER_PLAY_SOUNDFILE, 0), 0);
    EXPECT_TRUE(PumpUntil([&] { return State() == vl::rsStopped; }, 15000)) << "state " << State();
    const double played = Now() - start;
    Run(0.5);
    const SoundProfile heard(capture.Stop(), {kToneA});
    EXPECT_NEAR(played, 3.0, 0.5);
    // Two seconds of sound between the quiet ends, and most of it the tone.
    EXPECT_NEAR(heard.SoundSpan(), 2.0, 0.15) << heard.Describe();
    EXPECT_GE(heard.ToneSeconds(0), 0.5 * 2.0) << heard.Describe();
}

}  // namespace
