// The kernel on the clocked bench when its microphone goes away mid-take:
// the source the take records from stops delivering, and the take ends with
// what was heard kept whole. The bench is left as it was for the tests after.
#include "soundkernel/uAudioMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "soundkernel/AudioIO.h"
#include "soundkernel/TVLAudioPlayer.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/testing/BenchClock.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/Pump.h"
#include "soundkernel/libshared/testing/SoundBench.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

namespace {

using namespace vl::test;

constexpr double kTone = 700;

int32_t TextSlot(const std::string& s) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(s.c_str())); }

class ClockedInput : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ClockedBenchPresent()) << "the default wave devices are not the clocked bench's";
        std::string why;
        ASSERT_TRUE(SideSource::BenchAsItWas(Here("bench.txt"), why)) << why;
        sync_ = std::make_unique<vl::TSyncHelper>();
        vl::ResetKernel();
        vl::Kernel().lastResult = 0;
        source_ = std::make_unique<SignalSource>();
        ASSERT_TRUE(source_->Ok());
    }
    void TearDown() override {
        Force(vl::RECORDER_CLOSE_SOUNDFILE, 0);
        vl::ResetKernel();
        source_.reset();
        sync_.reset();
        side_.reset();
        std::string why;
        EXPECT_TRUE(SideSource::BenchAsItWas(Here("bench.txt"), why)) << why;
    }

    int32_t Force(int32_t command, int32_t param) { return vl::ForceAudio(nullptr, command, &param, &info_); }
    int32_t Force(int32_t command, const std::string& text) { return Force(command, TextSlot(text)); }
    int32_t State() {
        int32_t state = -1;
        vl::ReturnAudio(vl::AM_QUERY_STATE, &state, nullptr, nullptr, &info_);
        return state;
    }
    // Lets the kernel work for the given seconds of real time.
    static void Run(double seconds) {
        const double end = Now() + seconds;
        PumpUntil([&] { return Now() >= end; }, static_cast<DWORD>(seconds * 1000) + 5000);
    }

    std::unique_ptr<vl::TSyncHelper> sync_;
    std::unique_ptr<SignalSource> source_;
    std::unique_ptr<SideSource> side_;
    vl::SoundFileInfo info_{};
};

TEST_F(ClockedInput, AMicrophoneThatGoesAwayEndsTheTakeAndKeepsWhatWasHeard) {
    const std::string path = Here("gone.wav");
    source_->Play(Signal::Tone(kTone));
    Run(0.5);
    side_ = std::make_unique<SideSource>(Here("side.txt"));
    ASSERT_TRUE(side_->Ok()) << side_->Error();

    DeleteFileA(path.c_str());
    ASSERT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, path), 0);
    info_.FormatTag = 1;
    info_.SampleRate = kBenchRate;
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0), 0);
    ASSERT_EQ(State(), vl::rsRecording);
    // The take records from the side source, and hears the tone through it.
    ASSERT_TRUE(side_->TakeStreamOfThisProgram()) << side_->Error();
    Run(2.0);
    ASSERT_EQ(State(), vl::rsRecording);
    ASSERT_TRUE(side_->TakeAway()) << side_->Error();
    const double gone = Now();
    const double heardBefore = info_.Duration;

    // The take ends by itself, a few seconds later at most.
    ASSERT_TRUE(PumpUntil([&] { return State() != vl::rsRecording; }, 15000));
    const double noticed = Now() - gone;
    vl::TVLAudioPlayer* p = vl::Kernel().mainPlayer.get();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return p->PendingFault() == 0; }));
    EXPECT_EQ(State(), vl::rsInputFailed);
    EXPECT_GE(noticed, 1.5);
    EXPECT_LE(noticed, 6.0);
    double last = 0;
    vl::ReturnAudio(vl::AM_QUERY_LAST_ERROR, nullptr, &last, nullptr, nullptr);
    EXPECT_EQ(last, vl::AM_ERR_INPUT_FAILED);
    EXPECT_FALSE(p->InputActive());
    EXPECT_FALSE(p->input->Opened());
    const double recorded = info_.Duration;
    EXPECT_GE(recorded, heardBefore);
    EXPECT_DOUBLE_EQ(recorded, p->stream->dataSize / double(p->stream->format.avgBytesPerSec));

    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);
    const std::vector<int16_t> samples = PcmSamples(path);
    const double inFile = double(samples.size()) / kBenchRate;
    EXPECT_NEAR(inFile, recorded, 0.001);
    const SoundProfile heard(samples, {kTone});
    // What the file holds is the tone that was heard before the microphone went.
    EXPECT_GE(heard.ToneSeconds(0), 0.5 * inFile) << heard.Describe();
    EXPECT_GE(inFile, 1.0) << heard.Describe();
}

}  // namespace
