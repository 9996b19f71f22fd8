#include "soundkernel/TVLAudioPlayer.h"
#include "soundkernel/libshared/uAdditionsNote.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "soundkernel/AudioIO.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/libshared/testing/Pump.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TextCatcher.h"
#include "soundkernel/libshared/testing/WavFixture.h"
#include "soundkernel/uKernelState.h"
#include "soundkernel/uPlayerMath.h"

namespace {

using namespace vl::test;

// A PCM file (16 bit, mono, 11025 Hz) whose samples are given by sample(i).
std::string MakePcm(const char* name, uint32_t samples, const std::function<int16_t(size_t)>& sample) {
    const std::string path = Here(name);
    WriteAll(path, vl::test::PcmWave(vl::test::Samples16(samples, sample)));
    return path;
}

int32_t Force(int32_t command, int32_t param, vl::SoundFileInfo* info = nullptr) {
    vl::SoundFileInfo scratch{};
    return vl::ForceAudio(nullptr, command, &param, info ? info : &scratch);
}
int32_t Force(int32_t command, const std::string& text, vl::SoundFileInfo* info = nullptr) {
    return Force(command, static_cast<int32_t>(reinterpret_cast<uintptr_t>(text.c_str())), info);
}
int32_t State() {
    int32_t s = -1;
    vl::ReturnAudio(vl::AM_QUERY_STATE, &s, nullptr, nullptr, nullptr);
    return s;
}

// Known PCM in place of the microphone: sample n of the recording is n * 3 + 1.
uint32_t g_recorded = 0;
bool Seam(int16_t* b, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 2; ++i) b[i] = static_cast<int16_t>(g_recorded++ * 3 + 1);
    return true;
}

class Player : public ::testing::Test {
protected:
    void SetUp() override {
        sync_ = std::make_unique<vl::TSyncHelper>();
        vl::ResetKernel();
        g_recorded = 0;
        vl::TVLAudioPlayer::SetRecordSeam(Seam);
    }
    void TearDown() override {
        Force(vl::RECORDER_CLOSE_SOUNDFILE, 0);
        vl::ResetKernel();
        vl::TVLAudioPlayer::SetRecordSeam(nullptr);
        sync_.reset();
    }
    // Makes backup (deleted first) the backup file a new dictation is recorded into.
    static void UseFreshBackup(const std::string& backup) {
        DeleteFileA(backup.c_str());
        ASSERT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, backup), 0);
    }
    // What the record command asks for: format tag at 11025 Hz.
    static vl::SoundFileInfo RecordFormat(uint8_t formatTag) {
        vl::SoundFileInfo info{};
        info.FormatTag = formatTag;
        info.SampleRate = 11025;
        return info;
    }
    std::unique_ptr<vl::TSyncHelper> sync_;
};

TEST_F(Player, MonoFillsBothChannelsWithVolume) {
    std::string path = MakePcm("mono.wav", 5000, [](uint32_t i) { return static_cast<int16_t>(i * 5 - 9000); });
    vl::SoundFileInfo info{};
    vl::TVLAudioPlayer p(path, info);
    ASSERT_EQ(p.resultCode, 0);
    EXPECT_EQ(p.readBlock, 4096u);
    EXPECT_FALSE(p.stereoFile);
    EXPECT_EQ(p.output->Format().nChannels, 2);
    vl::Kernel().volumeFactor = 2.0;
    std::vector<int16_t> out(4096);
    uint32_t len = 8192;
    bool spooling = true;
    double end = 0;
    ASSERT_TRUE(p.FillBuffer(reinterpret_cast<uint8_t*>(out.data()), len, spooling, end));
    EXPECT_EQ(len, 8192u);
    EXPECT_FALSE(spooling);
    EXPECT_NEAR(end, 4096 / 22.05, 0.5);
    for (uint32_t i = 0; i < 2048; ++i) {
        int16_t want = vl::ScaleSample(static_cast<int16_t>(i * 5 - 9000), 2.0);
        ASSERT_EQ(out[2 * i], want) << i;
        ASSERT_EQ(out[2 * i + 1], want) << i;
    }
    // The rest of the file, then the end: state 1.
    uint32_t total = len;
    vl::Kernel().state = vl::rsPlaying;
    for (;;) {
        len = 8192;
        if (!p.FillBuffer(reinterpret_cast<uint8_t*>(out.data()), len, spooling, end)) break;
        total += len;
    }
    EXPECT_EQ(total, 2u * 10000);
    EXPECT_EQ(vl::Kernel().state, vl::rsStopped);
}

TEST_F(Player, MuteSpoolingSnippetsAndSilenceSkipping) {
    std::string path = MakePcm("spool.wav", 40000, [](uint32_t i) { return static_cast<int16_t>(1000 + i % 7); });
    vl::SoundFileInfo info{};
    vl::TVLAudioPlayer p(path, info);
    ASSERT_EQ(p.resultCode, 0);
    std::vector<int16_t> out(4096, 5);
    uint32_t len = 8192;
    bool spooling = false;
    double end = 0;
    p.forwardSpeed = 1.3;
    ASSERT_TRUE(p.FillBuffer(reinterpret_cast<uint8_t*>(out.data()), len, spooling, end));
    EXPECT_TRUE(spooling);
    EXPECT_EQ(len, 2 * vl::SnippetBytes(4096, 1.3));  // a shortened snippet on both channels
    p.forwardSpeed = 0;
    p.SetMute(true);
    len = 8192;
    ASSERT_TRUE(p.FillBuffer(reinterpret_cast<uint8_t*>(out.data()), len, spooling, end));
    EXPECT_EQ(len, 8192u);
    for (uint32_t i = 0; i < len / 2; ++i) ASSERT_EQ(out[i], 0);
    p.SetMute(false);

    // Silence skipping: a silent mono block becomes 4 bytes of silence.
    std::string quiet = MakePcm("quiet.wav", 8000, [](uint32_t) { return int16_t(0); });
    vl::TVLAudioPlayer q(quiet, info);
    q.playSilent = 1;
    len = 8192;
    ASSERT_TRUE(q.FillBuffer(reinterpret_cast<uint8_t*>(out.data()), len, spooling, end));
    EXPECT_EQ(len, 4u);
}

TEST_F(Player, SpoolTicksAccelerate) {
    std::string path = MakePcm("tick.wav", 1000, [](uint32_t) { return int16_t(0); });
    vl::SoundFileInfo info{};
    vl::TVLAudioPlayer p(path, info);
    p.forwardSpeed = 1.1;
    p.spoolStep = 10;
    vl::Kernel().accelerationCount = 0;
    vl::Kernel().spoolTicks = 0;
    for (int i = 0; i < 16; ++i) p.SpoolTick();  // 1.6 s
    EXPECT_DOUBLE_EQ(p.forwardSpeed, 1.3);
    EXPECT_EQ(p.rewindSpeed, 0);
    p.forwardSpeed = 0;
    p.SetMute(true);
    for (int i = 0; i < 8; ++i) p.SpoolTick();
    EXPECT_EQ(vl::Kernel().accelerationCount, 0);
    EXPECT_FALSE(p.Muted());
}

// Playback through Wine's wave-out to the end of the file.
TEST_F(Player, PlaysToTheEnd) {
    std::string path = MakePcm("play.wav", 11025, [](uint32_t i) { return static_cast<int16_t>((i % 100) * 50); });
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    ASSERT_EQ(Force(vl::PLAYER_PLAY_SOUNDFILE, 0), 0);
    EXPECT_TRUE(State() == vl::rsPlaying || State() == vl::rsPaused);
    ASSERT_TRUE(PumpUntil([] { return State() == vl::rsStopped; }));
    EXPECT_DOUBLE_EQ(vl::Kernel().mainPlayer->stream->TimeGet(), 1000);
    double pos = 0;
    vl::ReturnAudio(vl::AM_QUERY_POSITION, nullptr, &pos, nullptr, nullptr);
    EXPECT_GE(pos, 999);  // the wave timer may add a few ms while the last buffers drain
}

TEST_F(Player, FastForwardTwiceAndRewindAtZero) {
    std::string path = MakePcm("ff.wav", 11025 * 4, [](uint32_t i) { return static_cast<int16_t>(i % 300); });
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    // Rewinding at position 0 does not play.
    ASSERT_EQ(Force(vl::PLAYER_REWIND_SOUNDFILE, 10), 0);
    EXPECT_EQ(State(), vl::rsStopped);
    EXPECT_FALSE(vl::Kernel().mainPlayer->OutputActive());

    ASSERT_EQ(Force(vl::PLAYER_FASTFORWARD_SOUNDFILE, 10), 0);
    EXPECT_EQ(State(), vl::rsSeekForward);
    EXPECT_DOUBLE_EQ(vl::Kernel().mainPlayer->forwardSpeed, 1.1);
    ASSERT_EQ(Force(vl::PLAYER_FASTFORWARD_SOUNDFILE, 10), 0);
    EXPECT_EQ(vl::Kernel().mainPlayer->forwardSpeed, 0);
    EXPECT_TRUE(State() == vl::rsPlaying || State() == vl::rsPaused);

    ASSERT_EQ(Force(vl::PLAYER_GOTOAUDIOPOS, std::string("2000")), 0);
    EXPECT_EQ(State(), vl::rsStopped);
    EXPECT_EQ(vl::Kernel().mainPlayer->stream->Position(), 44 + 44100);
    EXPECT_DOUBLE_EQ(vl::KernelClock().position.load(), 2000);
    ASSERT_EQ(Force(vl::PLAYER_QUICK_BACK, std::string("500")), 0);
    EXPECT_EQ(State(), vl::rsPaused);
    EXPECT_NEAR(vl::KernelClock().position.load(), 1500, 0.1);  // one block below
}

// Recording a new dictation into the backup file with known PCM.
TEST_F(Player, RecordsIntoTheBackupFile) {
    std::string backup = Here("rec.wav");
    ASSERT_NO_FATAL_FAILURE(UseFreshBackup(backup));
    vl::SoundFileInfo info = RecordFormat(1);
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), 0);
    EXPECT_EQ(State(), vl::rsRecording);
    ASSERT_TRUE(PumpUntil([&] { return vl::Kernel().mainPlayer->stream->dataSize >= 3 * 8192; }));
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), 0);  // pause
    EXPECT_EQ(State(), vl::rsPaused);
    EXPECT_GE(info.Duration, 3 * 8192 / 22050.0);
    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);
    Bytes f = ReadAll(backup);
    uint32_t data;
    std::memcpy(&data, &f[40], 4);
    ASSERT_GE(data, 3u * 8192);
    ASSERT_EQ(f.size(), 44 + data + 808);
    auto* s = reinterpret_cast<const int16_t*>(&f[44]);
    for (uint32_t i = 0; i < data / 2; ++i) ASSERT_EQ(s[i], static_cast<int16_t>(i * 3 + 1)) << i;
}

// The file of a new dictation is made only where none exists. A file of its
// name that another program made after the name was chosen (before the
// kernel was given it, or before the first take) is never opened, deleted or
// replaced, and neither is a dictation closed before.
TEST_F(Player, NewDictationFileIsMadeOnlyWhereNoneExists) {
    // Every call refreshes the record: the format is asked for afresh.
    auto record = [] {
        vl::SoundFileInfo info = RecordFormat(1);
        return Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info);
    };
    // A free name: nothing is made before the first take, which makes the
    // file. A take that an earlier dictation of that name left is dropped.
    // So is the note of an earlier dictation of that name that was open in
    // a crash: its instruction part and markers are not the new one's.
    const std::string fresh = Here("fresh.wav"), oldTake = Here("fresh.INT");
    const std::string oldPart = Here("fresh.VFG"), oldNote = Here("fresh.VFM");
    const Bytes part = PcmWave(Bytes(4000, 0x33));
    vl::TAdditionsNote note;
    note.partBytes = static_cast<uint32_t>(part.size());
    note.partSum = vl::PartSum(part.data(), part.size());
    note.markers[0] = 0x77;
    const std::string noteBytes = vl::NoteBytes(note);
    auto leaveNote = [&] {
        WriteAll(oldPart, part);
        WriteAll(oldNote, Bytes(noteBytes.begin(), noteBytes.end()));
    };
    DeleteFileA(fresh.c_str());
    WriteAll(oldTake, Bytes(100, 0xA5));
    leaveNote();
    ASSERT_EQ(Force(vl::RECORDER_NEW_BACKUPFILE, fresh), 0);
    EXPECT_FALSE(Exists(fresh));
    EXPECT_FALSE(Exists(oldTake));
    EXPECT_FALSE(Exists(oldNote));
    EXPECT_EQ(vl::Kernel().clipPath, Here("fresh.CLP"));
    leaveNote();  // and one that turns up before the record key
    ASSERT_EQ(record(), 0);
    ASSERT_TRUE(PumpUntil([&] { return vl::Kernel().mainPlayer->stream->dataSize >= 8192; }));
    EXPECT_TRUE(vl::Kernel().mainPlayer->stream->instructionPath.empty());
    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);
    const Bytes recorded = ReadAll(fresh);
    ASSERT_GE(recorded.size(), 44u + 8192);
    // Sound, then the empty marker block: nothing of the earlier dictation.
    const uint32_t data = Le32(recorded, 40);
    ASSERT_EQ(recorded.size(), 44u + data + 808);
    EXPECT_TRUE(std::all_of(recorded.end() - 800, recorded.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_FALSE(Exists(oldNote));
    EXPECT_EQ(ReadAll(oldPart), part);  // not the kernel's to remove
    // Recording again after the close makes no new file over that dictation.
    EXPECT_EQ(record(), vl::AM_ERR_RECORD_REFUSED);
    EXPECT_EQ(ReadAll(fresh), recorded);
    Force(vl::RECORDER_CLOSE_SOUNDFILE, 0);

    const std::string path = Here("taken.wav");
    for (const vl::test::ForeignFile& o : vl::test::ForeignFiles()) {
        SCOPED_TRACE(o.what);
        WriteAll(path, o.bytes);
        EXPECT_EQ(Force(vl::RECORDER_NEW_BACKUPFILE, path), vl::AM_ERR_RECORD_REFUSED);
        EXPECT_EQ(vl::Kernel().mainPlayer, nullptr);
        EXPECT_EQ(record(), vl::AM_ERR_RECORD_REFUSED);
        EXPECT_EQ(ReadAll(path), o.bytes);

        DeleteFileA(path.c_str());
        ASSERT_EQ(Force(vl::RECORDER_NEW_BACKUPFILE, path), 0);
        WriteAll(path, o.bytes);  // the user presses the record key later
        EXPECT_EQ(record(), vl::AM_ERR_RECORD_REFUSED);
        EXPECT_EQ(vl::Kernel().mainPlayer, nullptr);
        EXPECT_EQ(State(), vl::rsNoFileLoaded);
        EXPECT_EQ(ReadAll(path), o.bytes);
    }
    EXPECT_EQ(Force(vl::RECORDER_NEW_BACKUPFILE, Here("nofolder\\new.wav")), vl::AM_ERR_BACKUP_FOLDER);
}

// An insert take goes to the ".INT" file and is merged on pause, with progress texts.
TEST_F(Player, InsertTakeMergedOnPause) {
    vl::test::TTextCatcher box;
    vl::ForceAudio(box.Handle(), vl::AM_HANDLE_PROGRESS, nullptr, nullptr);
    box.Clear();

    std::string path = MakePcm("ins.wav", 10000, [](uint32_t i) { return static_cast<int16_t>(-1 - int(i)); });
    Bytes before = ReadAll(path);
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    ASSERT_EQ(Force(vl::PLAYER_GOTOAUDIOPOS, std::string("500")), 0);
    const int64_t at = vl::Kernel().mainPlayer->stream->Position() - 44;
    vl::SoundFileInfo info{};
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 1, &info), 0);
    EXPECT_EQ(State(), vl::rsRecording);
    std::string intPath = Here("ins.INT");
    ASSERT_TRUE(PumpUntil([&] { return vl::FileSizeOf(intPath) >= 4 + 2 * 8192; }));
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 1, &info), 0);  // pause: merge
    EXPECT_EQ(State(), vl::rsPaused);
    EXPECT_FALSE(vl::FileExists(intPath));
    const int32_t inserted = vl::Kernel().mainPlayer->stream->dataSize - 20000;
    ASSERT_GE(inserted, 2 * 8192);
    EXPECT_EQ(vl::Kernel().mainPlayer->stream->Position(), 44 + at + inserted);
    ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);

    Bytes after = ReadAll(path);
    ASSERT_EQ(after.size(), 44u + 20000 + inserted + 808);
    EXPECT_TRUE(std::equal(before.begin() + 44, before.begin() + 44 + at, after.begin() + 44));
    auto* take = reinterpret_cast<const int16_t*>(&after[44 + at]);
    for (int32_t i = 0; i < inserted / 2; ++i) ASSERT_EQ(take[i], static_cast<int16_t>(i * 3 + 1)) << i;
    EXPECT_TRUE(std::equal(before.begin() + 44 + at, before.end(), after.begin() + 44 + at + inserted));

    ASSERT_GE(box.Texts().size(), 3u);
    EXPECT_EQ(box.Texts().front(), vl::MakeProgressText("PROGRESS ", path, "0"));
    EXPECT_EQ(box.Texts().back(), vl::MakeProgressText("PROGRESS ", path, "-1"));
    for (size_t i = 1; i < box.Texts().size(); ++i) EXPECT_NE(box.Texts()[i], box.Texts()[i - 1]);
    vl::ForceAudio(nullptr, vl::AM_HANDLE_PROGRESS, nullptr, nullptr);
}

// The instruction part: recorded as a side file, appended on close, played back.
TEST_F(Player, InstructionPartRecordedAndPlayed) {
    std::string path = MakePcm("instr.wav", 4000, [](uint32_t i) { return static_cast<int16_t>(i); });
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    EXPECT_EQ(Force(vl::PLAYER_PLAY_VERFUEGUNG, 0), vl::AM_ERR_NO_VERFUEGUNG);
    ASSERT_EQ(Force(vl::RECORDER_RECORD_VERFUEGUNG, 0), 0);
    EXPECT_EQ(State(), vl::rsRecording);
    ASSERT_NE(vl::Kernel().instructionRecorder, nullptr);
    ASSERT_TRUE(PumpUntil([] { return vl::Kernel().instructionRecorder->stream->dataSize >= 22050 + 8192; }));
    ASSERT_EQ(Force(vl::RECORDER_RECORD_VERFUEGUNG, 0), 0);
    EXPECT_EQ(State(), vl::rsStopped);
    int32_t has = 0;
    vl::ReturnAudio(vl::AM_QUERY_HAS_VERFUEGUNG, &has, nullptr, nullptr, nullptr);
    EXPECT_EQ(has, 1);
    Bytes part = ReadAll(Here("instr.VFG"));
    ASSERT_GT(part.size(), 44u + 22050);

    ASSERT_EQ(Force(vl::PLAYER_PLAY_VERFUEGUNG, 0), 0);
    EXPECT_EQ(State(), vl::rsPlaying);
    ASSERT_NE(vl::Kernel().instructionPlayer, nullptr);
    // Any command first ends the instruction playback.
    ASSERT_EQ(Force(vl::PLAYER_STOP_SOUNDFILE, 0), 0);
    EXPECT_EQ(vl::Kernel().instructionPlayer, nullptr);
    ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);

    Bytes f = ReadAll(path);
    ASSERT_EQ(f.size(), 44u + 8000 + part.size() + 808);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), f.begin() + 8044));
    EXPECT_FALSE(vl::FileExists(Here("instr.VFG")));
}

// The compressed quality: a GSM 6.10 dictation recorded through the kernel.
TEST_F(Player, RecordsGsm610) {
    std::string backup = Here("recgsm.wav");
    ASSERT_NO_FATAL_FAILURE(UseFreshBackup(backup));
    vl::SoundFileInfo info = RecordFormat(49);
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), 0);
    EXPECT_EQ(vl::Kernel().blockSize, 8320);  // 13 GSM blocks of 320 samples per buffer
    ASSERT_TRUE(PumpUntil([&] { return vl::Kernel().mainPlayer->stream->dataSize >= 3 * 845; }));
    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0, &info), 0);
    Bytes f = ReadAll(backup);
    uint32_t data, fact;
    std::memcpy(&data, &f[56], 4);
    std::memcpy(&fact, &f[48], 4);
    EXPECT_EQ(data % 65, 0u);
    EXPECT_EQ(fact, data * 320 / 65);
    EXPECT_EQ(f.size(), 60 + data + 808);
}

// Wine's real wave-in (the null device) end to end, no seam: silence arrives.
TEST_F(Player, RecordsFromTheRealWaveIn) {
    vl::TVLAudioPlayer::SetRecordSeam(nullptr);
    std::string backup = Here("recreal.wav");
    ASSERT_NO_FATAL_FAILURE(UseFreshBackup(backup));
    vl::SoundFileInfo info = RecordFormat(1);
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), 0);
    ASSERT_TRUE(PumpUntil([&] { return vl::Kernel().mainPlayer->stream->dataSize >= 2 * 8192; }));
    double level = 0;
    vl::ReturnAudio(vl::AM_QUERY_LEVEL, nullptr, &level, nullptr, nullptr);
    EXPECT_EQ(level, -98);  // silence
    double pos = 0;
    vl::ReturnAudio(vl::AM_QUERY_POSITION, nullptr, &pos, nullptr, nullptr);
    EXPECT_GT(pos, 700);
    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0, &info), 0);
    EXPECT_GE(vl::FileSizeOf(backup), 44 + 2 * 8192 + 808);
}

TEST_F(Player, PlaybackRateRestartsOutput) {
    std::string path = MakePcm("rate.wav", 11025 * 3, [](uint32_t i) { return static_cast<int16_t>(i % 999); });
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    ASSERT_EQ(Force(vl::PLAYER_PLAY_SOUNDFILE, 0), 0);
    ASSERT_EQ(Force(vl::PLAYER_SET_PLAYBACK_RATE, std::string("1.5")), 0);
    EXPECT_EQ(vl::Kernel().mainPlayer->output->Format().nSamplesPerSec, 16538u);
    EXPECT_DOUBLE_EQ(vl::Kernel().rateFactor, 1.5);
    EXPECT_EQ(State(), vl::rsPlaying);
    EXPECT_TRUE(vl::Kernel().mainPlayer->OutputActive());
    ASSERT_EQ(Force(vl::PLAYER_PAUSE_SOUNDFILE, 0), 0);
    EXPECT_EQ(State(), vl::rsPaused);
    ASSERT_EQ(Force(vl::PLAYER_PAUSE_SOUNDFILE, 0), 0);
    EXPECT_EQ(State(), vl::rsPlaying);
    ASSERT_TRUE(PumpUntil([] { return State() == vl::rsStopped; }));
}

// Voice activation: silent buffers are not written and do not move the clock.
bool g_voice = false;
bool VoiceSeam(int16_t* b, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 2; ++i)
        b[i] = g_voice ? static_cast<int16_t>(12000 * ((i / 12) % 2 ? 1 : -1)) : int16_t(0);
    return true;
}

// An input device whose buffers stop coming back (its source went away) ends
// the take within a few seconds: the state and the last result say so, the
// device is let go, what was recorded is whole, and the next 259 starts a
// new take as usual.
TEST_F(Player, AnInputWhoseBuffersStopComingBackEndsTheTake) {
    std::string backup = Here("gone.wav");
    ASSERT_NO_FATAL_FAILURE(UseFreshBackup(backup));
    vl::SoundFileInfo info = RecordFormat(1);
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), 0);
    vl::TVLAudioPlayer* p = vl::Kernel().mainPlayer.get();
    ASSERT_TRUE(PumpUntil([&] { return p->stream->dataSize >= 2 * 8192; }));
    // The device keeps the buffers it holds and returns none.
    ASSERT_EQ(waveInStop(p->input->Handle()), MMSYSERR_NOERROR);
    ASSERT_TRUE(PumpUntil([] { return State() != vl::rsRecording; }));
    ASSERT_TRUE(PumpUntil([&] { return p->PendingFault() == 0; }));
    int32_t state = -1;
    vl::ReturnAudio(vl::AM_QUERY_STATE, &state, nullptr, nullptr, &info);
    EXPECT_EQ(state, vl::rsInputFailed);
    double last = 0;
    vl::ReturnAudio(vl::AM_QUERY_LAST_ERROR, nullptr, &last, nullptr, nullptr);
    EXPECT_EQ(last, vl::AM_ERR_INPUT_FAILED);
    EXPECT_FALSE(p->InputActive());
    EXPECT_FALSE(p->input->Opened());
    EXPECT_FALSE(p->input->Paused());
    const int32_t data = p->stream->dataSize;
    EXPECT_DOUBLE_EQ(info.Duration, data / 22050.0);

    // A new take goes on where the sound ends.
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), 0);
    EXPECT_EQ(State(), vl::rsRecording);
    ASSERT_TRUE(PumpUntil([&] { return p->stream->dataSize >= data + 8192; }));
    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);
    Bytes f = ReadAll(backup);
    uint32_t size;
    std::memcpy(&size, &f[40], 4);
    ASSERT_EQ(f.size(), 44 + size + 808);
    auto* smp = reinterpret_cast<const int16_t*>(&f[44]);
    for (uint32_t i = 0; i < size / 2; ++i) ASSERT_EQ(smp[i], static_cast<int16_t>(i * 3 + 1)) << i;
}

TEST_F(Player, VoiceActivationSkipsSilence) {
    vl::TVLAudioPlayer::SetRecordSeam(VoiceSeam);
    g_voice = false;
    std::string backup = Here("voice.wav");
    ASSERT_NO_FATAL_FAILURE(UseFreshBackup(backup));
    ASSERT_EQ(Force(vl::RECORDER_VOICEACTIVATION, 1), 0);
    vl::SoundFileInfo info = RecordFormat(1);
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), 0);
    int32_t energy = -1;
    ASSERT_TRUE(PumpUntil([&] {
        vl::ReturnAudio(vl::AM_QUERY_MAX_VOICE_ENERGY, &energy, nullptr, nullptr, nullptr);
        return vl::Kernel().mainPlayer->input->Level() != 0;  // buffers have come back
    }));
    PumpUntil([] { return false; }, 600);
    EXPECT_EQ(vl::Kernel().mainPlayer->stream->dataSize, 0);
    g_voice = true;
    ASSERT_TRUE(PumpUntil([&] { return vl::Kernel().mainPlayer->stream->dataSize >= 2 * 8192; }));
    vl::ReturnAudio(vl::AM_QUERY_MAX_VOICE_ENERGY, &energy, nullptr, nullptr, nullptr);
    EXPECT_GT(energy, vl::Kernel().voiceThreshold);
    ASSERT_EQ(Force(vl::RECORDER_VOICEACTIVATION, 0), 0);
    vl::TVLAudioPlayer::SetRecordSeam(Seam);
}

// Fast forward during an insert take ends the take first (command 259 inside
// command 5), then spools.
TEST_F(Player, FastForwardEndsAnInsertTake) {
    // Long enough that spooling cannot reach the end while the command runs:
    // the null device plays far faster than real time.
    const uint32_t samples = 11025 * 20;
    std::string path = MakePcm("ffins.wav", samples, [](uint32_t i) { return static_cast<int16_t>(-2 - int(i % 1000)); });
    ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    ASSERT_EQ(Force(vl::PLAYER_GOTOAUDIOPOS, std::string("1000")), 0);
    vl::SoundFileInfo info{};
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 1, &info), 0);
    std::string intPath = Here("ffins.INT");
    ASSERT_TRUE(PumpUntil([&] { return vl::FileSizeOf(intPath) >= 4 + 8192; }));
    // While the take is held, the duration counts it.
    vl::ReturnAudio(vl::AM_QUERY_STATE, nullptr, nullptr, nullptr, &info);
    EXPECT_GE(info.Duration, 20.0 + 8192 / 22050.0);
    ASSERT_EQ(Force(vl::PLAYER_FASTFORWARD_SOUNDFILE, 10, &info), 0);
    EXPECT_FALSE(vl::FileExists(intPath));
    EXPECT_FALSE(vl::Kernel().mainPlayer->InputActive());
    EXPECT_GE(vl::Kernel().mainPlayer->stream->dataSize, samples * 2 + 8192);
    EXPECT_EQ(State(), vl::rsSeekForward);
    EXPECT_FALSE(vl::Kernel().forceBusy);
    ASSERT_TRUE(PumpUntil([] { return State() == vl::rsStopped; }));
}

// Whatever ends an insert take, it goes into the file where it was recorded
// and the next take is one of its own: two takes, at 1000 ms and at 3000 ms,
// each end where it was recorded; the record's length matches the file.
TEST_F(Player, EveryInsertTakeLandsWhereItWasRecorded) {
    // Where the position is after the first take ended, from the end of the
    // take in ms (none where playback or spooling moves it on).
    using Position = double (*)(double takeEnd);
    struct Ender { const char* what; std::function<void()> end; Position position; };
    const Ender enders[] = {
        {"play", [] { ASSERT_EQ(Force(vl::PLAYER_PLAY_SOUNDFILE, 0), 0); }, nullptr},
        {"quick back", [] { ASSERT_EQ(Force(vl::PLAYER_QUICK_BACK, std::string("500")), 0); },
         [](double end) { return end - 500 >= 1000 ? end - 500 : 0.0; }},
        {"pause, go to", [] {
             ASSERT_EQ(Force(vl::PLAYER_PAUSE_SOUNDFILE, 0), 0);
             ASSERT_EQ(Force(vl::PLAYER_GOTOAUDIOPOS, std::string("500")), 0);
         }, [](double) { return 500.0; }},
        {"fast forward", [] { ASSERT_EQ(Force(vl::PLAYER_FASTFORWARD_SOUNDFILE, 10), 0); }, nullptr},
        {"record pause", [] { ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 1), 0); }, [](double end) { return end; }},
    };
    for (const Ender& e : enders) {
        SCOPED_TRACE(e.what);
        g_recorded = 0;
        std::string path = MakePcm("takes.wav", 11025 * 4, [](uint32_t i) { return static_cast<int16_t>(-7 - int(i % 5000)); });
        const Bytes whole = ReadAll(path);
        const Bytes original(whole.begin() + 44, whole.end());
        const std::string intPath = Here("takes.INT");
        ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);

        ASSERT_EQ(Force(vl::PLAYER_GOTOAUDIOPOS, std::string("1000")), 0);
        ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 1), 0);
        ASSERT_TRUE(PumpUntil([&] { return vl::FileSizeOf(intPath) >= 4 + 8192; }));
        vl::SoundFileInfo info{};
        ASSERT_NO_FATAL_FAILURE(e.end());
        ASSERT_EQ(Force(vl::PLAYER_STOP_SOUNDFILE, 0, &info), 0);
        // The take is in the file, and what the record reports is what the file holds.
        EXPECT_FALSE(vl::FileExists(intPath));
        const int32_t first = vl::Kernel().mainPlayer->stream->dataSize - int32_t(original.size());
        ASSERT_GE(first, 8192);
        Bytes open = ReadAll(path);
        EXPECT_EQ(int64_t(info.FileSize), int64_t(open.size()));
        EXPECT_DOUBLE_EQ(info.Duration, Le32(open, 40) / 22050.0);
        EXPECT_EQ(Le32(open, 40), original.size() + first);
        if (e.position) {
            double pos = -1;
            vl::ReturnAudio(vl::AM_QUERY_POSITION, nullptr, &pos, nullptr, nullptr);
            EXPECT_NEAR(pos, e.position(1000 + first / 22.05), 0.1);
        }

        // The second take, recorded at 3000 ms of the dictation as it now is.
        ASSERT_EQ(Force(vl::PLAYER_GOTOAUDIOPOS, std::string("3000")), 0);
        ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 1), 0);
        ASSERT_TRUE(PumpUntil([&] { return vl::FileSizeOf(intPath) >= 4 + 8192; }));
        ASSERT_NO_FATAL_FAILURE(e.end());
        ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
        EXPECT_FALSE(vl::FileExists(intPath));

        Bytes f = ReadAll(path);
        const uint32_t data = Le32(f, 40);
        ASSERT_EQ(f.size(), 44 + data + 808);
        const int64_t second = int64_t(data) - int64_t(original.size()) - first;
        ASSERT_GE(second, 8192);
        // Expected: the original with take 1 at 22050 bytes, then take 2 at 66150 bytes.
        const auto* got = reinterpret_cast<const int16_t*>(&f[44]);
        const auto* old = reinterpret_cast<const int16_t*>(original.data());
        const int64_t a = 22050 / 2, t1 = first / 2, b = 66150 / 2, t2 = second / 2;
        for (int64_t i = 0; i < a; ++i) ASSERT_EQ(got[i], old[i]) << i;
        for (int64_t i = 0; i < t1; ++i) ASSERT_EQ(got[a + i], static_cast<int16_t>(i * 3 + 1)) << i;
        for (int64_t i = a + t1; i < b; ++i) ASSERT_EQ(got[i], old[i - t1]) << i;
        // Take 2: a run of the seam's samples.
        const int16_t start = got[b];
        for (int64_t i = 1; i < t2; ++i) ASSERT_EQ(got[b + i], static_cast<int16_t>(start + i * 3)) << i;
        for (int64_t i = b + t2; i < int64_t(data / 2); ++i) ASSERT_EQ(got[i], old[i - t1 - t2]) << i;
    }
}

// An instruction recording ends when its dictation is closed (2 or 258, or
// replaced by another open): the part is in the file and nothing records on.
TEST_F(Player, CloseEndsAnInstructionRecording) {
    for (int32_t close : {vl::PLAYER_CLOSE_SOUNDFILE, vl::RECORDER_CLOSE_SOUNDFILE, vl::PLAYER_OPEN_SOUNDFILE}) {
        SCOPED_TRACE(close);
        std::string path = MakePcm("closevfg.wav", 4000, [](uint32_t i) { return static_cast<int16_t>(i); });
        std::string other = MakePcm("closeother.wav", 4000, [](uint32_t) { return int16_t(5); });
        ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
        ASSERT_EQ(Force(vl::RECORDER_RECORD_VERFUEGUNG, 0), 0);
        ASSERT_TRUE(PumpUntil([] { return vl::Kernel().instructionRecorder->stream->dataSize >= 22050 + 8192; }));
        if (close == vl::PLAYER_OPEN_SOUNDFILE) {
            ASSERT_EQ(Force(close, other), 0);
        } else {
            ASSERT_EQ(Force(close, 0), 0);
        }
        EXPECT_EQ(vl::Kernel().instructionRecorder, nullptr);
        EXPECT_FALSE(vl::FileExists(Here("closevfg.VFG")));
        const Bytes f = ReadAll(path);
        PumpFor(300);  // a recording still running would go on here
        EXPECT_EQ(ReadAll(path), f);
        EXPECT_FALSE(vl::FileExists(Here("closevfg.VFG")));
        // The part is a whole wave file after the data, then the marker block.
        ASSERT_GT(f.size(), 8044u + 44 + 22050 + 808);
        EXPECT_EQ(std::string(f.begin() + 8044, f.begin() + 8048), "RIFF");
        const uint32_t part = Le32(f, 8048) + 8;
        EXPECT_EQ(f.size(), 8044 + part + 808);
        EXPECT_EQ(Le32(f, 8044 + 40), part - 44);
        EXPECT_EQ(std::string(f.end() - 808, f.end() - 800), "MARKER  ");
        ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
    }
}

}  // namespace
