// The recorder program killed while it sits idle with a dictation open (a
// crash, a power cut, a forced log-off): the dictation's instruction part
// and markers are found again when the program is started on it once more,
// and its normal end leaves the dictation whole.
#include "recorder/testing/ProgramFixture.h"
#include "recorder/testing/WindowText.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"
#include "soundkernel/libshared/testing/SoundBench.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"
#include "soundkernel/libshared/uUAFRW.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace vlpc;
using namespace vltest;
using vl::test::Bytes;
using vl::test::FilesIn;
using vl::test::Signal;

class CrashedProgram : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ASSERT_TRUE(vl::test::ClockedBenchPresent()) << "the default wave devices are not the clocked bench's";
    }
    void TearDown() override {
        QuitIfRunning(recorder);
        ProgramTest::TearDown();
    }
    // The recorder started on wav, idle at its end (the replay of the end has run out).
    void StartOn(const std::string& wav, int seconds) {
        recorder = Start("\"" + wav + "\"");
        ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(recorder.dwProcessId)) != nullptr; }, 60000))
            << "the recorder's window did not appear";
        ASSERT_TRUE(WaitFor([&] { return Shown() == seconds && Enabled(pad::Rewind) && Enabled(pad::Play); }, 30000))
            << "shown " << Text(GetDlgItem(main, ctl::lblPos1));
    }
    bool Enabled(int index) { return IsWindowEnabled(GetDlgItem(main, ctl::btnAud0 + index)) != FALSE; }
    int Shown() {
        int m = 0, sec = 0;
        return std::sscanf(Text(GetDlgItem(main, ctl::lblPos1)).c_str(), "%d:%d", &m, &sec) == 2 ? m * 60 + sec : -1;
    }

    PROCESS_INFORMATION recorder{};
    HWND main = nullptr;
};

// A 3 s PCM dictation with a 1.5 s instruction part and markers, opened from
// the command line; the program is killed while idle, then started on it
// again and ended normally: the file is whole, part and markers byte for byte.
TEST_F(CrashedProgram, AKillWhileIdleCostsTheDictationNothing) {
    const std::string wav = dict + "\\Brief.wav";
    const int rate = vl::test::kBenchRate;
    const Bytes sound = vl::test::PcmWave(vl::test::Samples16(
        3 * size_t(rate), [](size_t i) { return vl::test::SignalSample(Signal::Tone(700), i); }), rate);
    const Bytes part = vl::test::PcmWave(vl::test::Samples16(
        3 * size_t(rate) / 2, [](size_t i) { return vl::test::SignalSample(Signal::Tone(1800), i); }), rate);
    Bytes original = sound;
    original.insert(original.end(), part.begin(), part.end());
    original.insert(original.end(), vl::kMarkerId, vl::kMarkerId + 8);
    for (int i = 0; i < vl::kMarkerTableBytes; ++i) original.push_back(static_cast<uint8_t>(i * 7 + 3));
    vl::test::WriteAll(wav, original);

    StartOn(wav, 3);
    // The kernel has it open: the file holds its sound only.
    ASSERT_TRUE(WaitFor([&] { return FileSize(wav) == static_cast<long long>(sound.size()); }, 10000))
        << FileSize(wav) << " bytes";
    TerminateProcess(recorder.hProcess, 9);
    ASSERT_TRUE(WaitForExit(recorder.hProcess, 30000));

    StartOn(wav, 3);
    PROCESS_INFORMATION quit = Start("-q");
    WaitForExit(quit.hProcess, 30000);
    ASSERT_TRUE(WaitForExit(recorder.hProcess, 30000)) << "the recorder did not end after -q";
    const Bytes after = vl::test::ReadAll(wav);
    EXPECT_EQ(after.size(), original.size());
    EXPECT_TRUE(after == original);
    EXPECT_EQ(FilesIn(dict), "Brief.wav");
}

}  // namespace
