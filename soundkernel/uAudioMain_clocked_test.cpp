// The kernel on the clocked bench: real time and real sound. A signal played
// into the bench's sink is what the kernel's microphone hears; what the
// kernel plays is captured from the sink's monitor.
#include "soundkernel/uAudioMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
        // Counted in whole samples: the difference of two lengths in seconds
        // can land a rounding step above two buffers when exactly two grew.
        const long grownSamples = std::lround((RecordedSeconds() - before) * kBenchRate);
        const long bufferSamples = std::lround(kBuffer * kBenchRate);
        const double grown = double(grownSamples) / kBenchRate;
        if (s.recorded) {
            EXPECT_NEAR(grown, wall, 2 * kBuffer) << s.what;
        } else {
            EXPECT_LE(grownSamples, 2 * bufferSamples) << s.what << " kept being recorded";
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


// Winding on a real device. The dictation holds 3 s of one tone and 3 s of
// another; winding plays short snippets of it while the position moves, and
// what the sink plays is heard on its monitor.
class ClockedSpool : public ClockedKernel {
protected:
    static constexpr double kLength = 6000;  // ms

    void OpenTwoTones() {
        path_ = Here("spool.wav");
        const size_t half = 3 * kBenchRate;
        WriteAll(path_, PcmWave(Samples16(2 * half, [&](size_t i) {
                     return SignalSample(Signal::Tone(i < half ? kToneA : kToneB), i);
                 })));
        ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path_), 0);
    }
    void Goto(double ms) {
        const std::string at = std::to_string(static_cast<int>(ms));
        ASSERT_EQ(Force(vl::PLAYER_GOTOAUDIOPOS, at), 0);
    }
    // Plays the last 2.5 s as the recorder does after opening, until the
    // position reaches the end.
    void ReplayTheEnd() {
        Goto(kLength - 2500);
        ASSERT_EQ(Force(vl::PLAYER_PLAY_SOUNDFILE, 0), 0);
        ASSERT_TRUE(PumpUntil([&] { return PositionMs() + 50 >= kLength || State() == vl::rsStopped; }, 10000))
            << "position " << PositionMs();
    }
    // Winds with command (5 or 6) for the given seconds of real time, noting
    // the position each tenth of a second; what was heard meanwhile.
    std::vector<int16_t> Wind(int32_t command, double seconds) {
        source_.reset();  // the monitor hears the kernel alone
        Capture capture;
        EXPECT_TRUE(capture.Ok());
        Run(0.2);
        start_ = PositionMs();
        const double began = Now();
        EXPECT_EQ(Force(command, 10), 0);
        stateAfterKey_ = State();
        positions_.clear();
        while (Now() - began < seconds) {
            Run(0.1);
            positions_.push_back(PositionMs());
        }
        return capture.Stop();
    }
    std::string Positions() const {
        std::string s;
        for (double p : positions_) s += std::to_string(static_cast<int>(p)) + " ";
        return s;
    }

    std::string path_;
    double start_ = 0;
    int32_t stateAfterKey_ = -1;
    std::vector<double> positions_;
};

// Rewinding from the end, in the situations a user meets there.
struct EndSituation {
    const char* name;
    void (*reach)(ClockedSpool&);
};
void PrintTo(const EndSituation& s, std::ostream* os) { *os << s.name; }

class ClockedRewindFromTheEnd : public ClockedSpool, public ::testing::WithParamInterface<EndSituation> {
public:
    // Playback of the last seconds that ends by itself.
    void PlaybackEnded() {
        OpenTwoTones();
        Goto(kLength - 2500);
        ASSERT_EQ(Force(vl::PLAYER_PLAY_SOUNDFILE, 0), 0);
        ASSERT_TRUE(PumpUntil([&] { return State() == vl::rsStopped; }, 10000)) << "state " << State();
        Run(1.0);  // the last buffers have played out
    }
    // The replay on opening, which the recorder pauses when the position
    // reaches the end (its "pause" is command 3 while the output runs).
    void ReplayOnOpening() {
        OpenTwoTones();
        ReplayTheEnd();
        ASSERT_EQ(Force(vl::PLAYER_PLAY_SOUNDFILE, 0), 0);
    }
    // A take of 6 s (3 s of each tone) that the recorder's "pause" ends.
    void AfterATake() {
        path_ = Here("spooltake.wav");
        Hear(Signal::Tone(kToneA));
        StartRecording(path_);
        Run(3.0);
        source_->Play(Signal::Tone(kToneB));
        Run(3.0);
        ASSERT_EQ(Force(vl::PLAYER_PLAY_SOUNDFILE, 0), 0);
        ASSERT_NE(State(), vl::rsRecording);
        Run(0.3);
    }
};

TEST_P(ClockedRewindFromTheEnd, MovesBackAndIsHeard) {
    GetParam().reach(*this);
    if (HasFatalFailure()) return;
    const double length = RecordedSeconds() * 1000;
    const SoundProfile heard(Wind(vl::PLAYER_REWIND_SOUNDFILE, 2.0), {kToneA, kToneB});
    EXPECT_GE(start_ + 600, length) << "not at the end before the key";
    EXPECT_EQ(stateAfterKey_, vl::rsSeekBack);
    // Within 2 s the position is well back from the end, and the sound
    // of the dictation was heard while it went there.
    ASSERT_FALSE(positions_.empty());
    EXPECT_LE(positions_.back(), length - 1500) << Positions();
    EXPECT_GE(heard.SoundSeconds(), 0.8) << heard.Describe();
    EXPECT_GE(heard.ToneSeconds(1), 0.3) << "the end's tone: " << heard.Describe();
    // It goes on to the start, passing through the first tone, and stops there.
    Capture capture;
    EXPECT_TRUE(PumpUntil([&] { return State() == vl::rsStopped; }, 15000)) << "state " << State();
    const SoundProfile later(capture.Stop(), {kToneA, kToneB});
    EXPECT_EQ(PositionMs(), 0);
    EXPECT_GE(later.ToneSeconds(0), 0.2) << later.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Situations, ClockedRewindFromTheEnd,
    ::testing::Values(EndSituation{"PlaybackEndedByItself", [](ClockedSpool& t) {
                          static_cast<ClockedRewindFromTheEnd&>(t).PlaybackEnded();
                      }},
                      EndSituation{"AfterATake", [](ClockedSpool& t) {
                          static_cast<ClockedRewindFromTheEnd&>(t).AfterATake();
                      }},
                      EndSituation{"AfterTheReplayOnOpening", [](ClockedSpool& t) {
                          static_cast<ClockedRewindFromTheEnd&>(t).ReplayOnOpening();
                      }}),
    [](const auto& info) { return std::string(info.param.name); });

// From the middle, and from just before the end, where starting the output
// fills one buffer only before the sound runs out.
TEST_F(ClockedSpool, RewindFromAStopMovesBack) {
    for (double at : {4500.0, kLength - 150}) {
        SCOPED_TRACE("from " + std::to_string(at));
        OpenTwoTones();
        Goto(at);
        const SoundProfile heard(Wind(vl::PLAYER_REWIND_SOUNDFILE, 1.5), {kToneA, kToneB});
        EXPECT_EQ(stateAfterKey_, vl::rsSeekBack);
        ASSERT_FALSE(positions_.empty());
        EXPECT_LE(positions_.back(), at - 1000) << Positions();
        EXPECT_GE(heard.SoundSeconds(), 0.6) << heard.Describe();
        ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
    }
}

TEST_F(ClockedSpool, FastForwardFromTheStartMovesOnFasterThanPlaying) {
    OpenTwoTones();
    const SoundProfile heard(Wind(vl::PLAYER_FASTFORWARD_SOUNDFILE, 1.5), {kToneA, kToneB});
    ASSERT_FALSE(positions_.empty());
    EXPECT_GE(positions_.back(), 1.5 * 1000 + 800) << Positions();
    EXPECT_GE(heard.SoundSeconds(), 0.6) << heard.Describe();
    EXPECT_GE(heard.ToneSeconds(0), 0.3) << heard.Describe();
}

}  // namespace
