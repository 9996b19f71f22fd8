// The kernel on small disks of its own (a tmpfs mounted by the test): a disk
// that is full at the record key, a read-only folder, a disk that fills during
// a take and during an insert take. Real files, the commands through
// ForceAudio and ReturnAudio, known PCM from the record seam as the microphone.
#include "soundkernel/TVLAudioPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "soundkernel/AudioIO.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/testing/ExportList.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/Pump.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"
#include "soundkernel/libshared/testing/WavFixture.h"
#include "soundkernel/libshared/uVar.h"

namespace {

using namespace vl::test;

int32_t Force(int32_t command, int32_t param, vl::SoundFileInfo* info = nullptr) {
    vl::SoundFileInfo scratch{};
    return vl::ForceAudio(nullptr, command, &param, info ? info : &scratch);
}
int32_t Force(int32_t command, const std::string& text, vl::SoundFileInfo* info = nullptr) {
    return Force(command, static_cast<int32_t>(reinterpret_cast<uintptr_t>(text.c_str())), info);
}
int32_t State(vl::SoundFileInfo* info = nullptr) {
    int32_t s = -1;
    vl::ReturnAudio(vl::AM_QUERY_STATE, &s, nullptr, nullptr, info);
    return s;
}
int32_t LastResult() {
    double d = -1;
    vl::ReturnAudio(vl::AM_QUERY_LAST_ERROR, nullptr, &d, nullptr, nullptr);
    return static_cast<int32_t>(d);
}

// A tone in place of the microphone: sample n of every recording is known.
uint32_t g_recorded = 0;
int16_t ToneSample(uint32_t n) { return static_cast<int16_t>(9000 * std::sin(n * 2 * 3.14159265 * 440 / 11025)); }
bool Tone(int16_t* b, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes / 2; ++i) b[i] = ToneSample(g_recorded++);
    return true;
}

void FillUp(const std::string& path, int64_t leave = 0) { ASSERT_TRUE(vl::test::FillDisk(path, static_cast<unsigned long long>(leave))); }

// Why the input did not start (the device's own text).
std::string InputError() {
    return vl::Kernel().mainPlayer && vl::Kernel().mainPlayer->input ? vl::Kernel().mainPlayer->input->ErrorText() : "";
}

// What a closed dictation holds: its sizes agree with the file and the data
// is whole blocks; dataBytes is the data size.
void ExpectWholeDictation(const std::string& path, uint32_t headerBytes, uint32_t align, uint32_t& dataBytes) {
    const Bytes f = ReadAll(path);
    ASSERT_GE(f.size(), headerBytes);
    dataBytes = Le32(f, headerBytes - 4);
    EXPECT_EQ(dataBytes % align, 0u);
    // Header and data, then at most the marker block.
    const size_t end = headerBytes + dataBytes;
    EXPECT_TRUE(f.size() == end || f.size() == end + 808) << f.size() << " bytes for " << dataBytes;
    EXPECT_EQ(Le32(f, 4), f.size() - 8 - (f.size() - end));
    if (align == 65) {
        EXPECT_EQ(Le32(f, 48), dataBytes * 320 / 65);
    }
}

// A take a crash left beside the dictation at path: its ".INT" file with the
// position (a file offset) and bytes of sound; gives the file's bytes.
Bytes WriteCrashTake(const std::string& path, uint32_t at, uint32_t bytes, Bytes& sound) {
    Bytes take(4);
    Set32(take, 0, at);
    sound = Samples16(bytes / 2, [](size_t i) { return static_cast<int16_t>(i % 20000 + 1); });
    take.insert(take.end(), sound.begin(), sound.end());
    WriteAll(vl::ChangeFileExt(path, ".INT"), take);
    return take;
}

// The kernel as the recorder has it: VLTSound.dll loaded by name, the two
// exports, one record for every call.
class KernelLibrary {
public:
    KernelLibrary() : dll_(LoadLibraryA((ExeFolder() + "VLTSound.dll").c_str())) {
        force_ = reinterpret_cast<TForce>(reinterpret_cast<void*>(GetProcAddress(dll_, "ForceAudio")));
        query_ = reinterpret_cast<TReturn>(reinterpret_cast<void*>(GetProcAddress(dll_, "ReturnAudio")));
    }
    ~KernelLibrary() { Free(); }
    KernelLibrary(const KernelLibrary&) = delete;
    KernelLibrary& operator=(const KernelLibrary&) = delete;

    bool Loaded() const { return force_ && query_; }
    int32_t Command(int32_t code, int32_t slot) { return force_(nullptr, code, &slot, &info); }
    int32_t Command(int32_t code, const std::string& text) {
        return Command(code, static_cast<int32_t>(reinterpret_cast<uintptr_t>(text.c_str())));
    }
    int32_t State() {
        int32_t s = -1;
        query_(vl::AM_QUERY_STATE, &s, nullptr, nullptr, &info);
        return s;
    }
    // Unloads the library on this thread; false when that failed.
    bool Free() {
        const bool ok = !dll_ || FreeLibrary(dll_);
        dll_ = nullptr;
        return ok;
    }

    vl::SoundFileInfo info{};

private:
    using TForce = int32_t(__stdcall*)(HWND, int32_t, int32_t*, vl::SoundFileInfo*);
    using TReturn = int32_t(__stdcall*)(int32_t, int32_t*, double*, char**, vl::SoundFileInfo*);
    HMODULE dll_;
    TForce force_ = nullptr;
    TReturn query_ = nullptr;
};

class SmallDisk : public ::testing::Test {
protected:
    void SetUp() override {
        sync_ = std::make_unique<vl::TSyncHelper>();
        vl::ResetKernel();
        vl::Kernel().lastResult = 0;
        g_recorded = 0;
        vl::TVLAudioPlayer::SetRecordSeam(Tone);
    }
    void TearDown() override {
        Force(vl::RECORDER_CLOSE_SOUNDFILE, 0);
        vl::ResetKernel();
        vl::TVLAudioPlayer::SetRecordSeam(nullptr);
        disk_.reset();  // unmounted also when the test failed
        sync_.reset();
    }
    // A disk of sizeKb on a folder of the test's own.
    void Mount(int sizeKb, TestDisk::TAccess access = TestDisk::kWritable) {
        folder_ = FreshFolder(CurrentTestName());
        disk_ = std::make_unique<TestDisk>(folder_, sizeKb, access);
        ASSERT_TRUE(disk_->Mounted()) << disk_->Error();
    }
    static vl::SoundFileInfo RecordFormat(uint8_t formatTag) {
        vl::SoundFileInfo info{};
        info.FormatTag = formatTag;
        info.SampleRate = 11025;
        return info;
    }
    std::unique_ptr<vl::TSyncHelper> sync_;
    std::unique_ptr<TestDisk> disk_;
    std::string folder_;
};

// The name fits on the disk, the sound does not: 259 says so (12) instead of
// "a file of that name exists", makes nothing, and says it again at the next
// key press; the name stays free.
TEST_F(SmallDisk, AFullDiskAtTheRecordKeyMakesNoFileAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(Mount(64));
    ASSERT_NO_FATAL_FAILURE(FillUp(folder_ + "\\filler.bin"));
    const std::string path = folder_ + "\\Brief.wav";
    for (uint8_t tag : {uint8_t(1), uint8_t(49)}) {
        SCOPED_TRACE(int(tag));
        ASSERT_EQ(Force(vl::RECORDER_NEW_BACKUPFILE, path), 0);
        for (int press = 0; press < 2; ++press) {
            vl::SoundFileInfo info = RecordFormat(tag);
            EXPECT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), vl::AM_ERR_DISK_FULL);
            EXPECT_EQ(LastResult(), vl::AM_ERR_DISK_FULL);
            EXPECT_EQ(vl::Kernel().mainPlayer, nullptr);
            EXPECT_EQ(State(), vl::rsNoFileLoaded);
            EXPECT_EQ(FilesIn(folder_), "filler.bin");
        }
    }
}

// A folder on a read-only disk: 13, nothing made.
TEST_F(SmallDisk, AReadOnlyFolderMakesNoFileAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(Mount(64, TestDisk::kReadOnly));
    const std::string path = folder_ + "\\Brief.wav";
    ASSERT_EQ(Force(vl::RECORDER_NEW_BACKUPFILE, path), 0);
    vl::SoundFileInfo info = RecordFormat(1);
    EXPECT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), vl::AM_ERR_WRITE_FAILED);
    EXPECT_EQ(LastResult(), vl::AM_ERR_WRITE_FAILED);
    EXPECT_EQ(vl::Kernel().mainPlayer, nullptr);
    EXPECT_EQ(FilesIn(folder_), "");
}

// The disk fills during a take: the take stops at once and says so in the
// state; the file holds every whole block that landed, its header says so,
// the record shows that length, and the dictation closes, opens and plays.
TEST_F(SmallDisk, ADiskThatFillsDuringATakeStopsItAndKeepsWhatLanded) {
    struct Case {
        uint8_t tag;
        int diskKb;
        uint32_t header, align;
    };
    for (const Case& c : {Case{49, 16, 60, 65}, Case{1, 64, 44, 2}}) {
        SCOPED_TRACE(int(c.tag));
        ASSERT_NO_FATAL_FAILURE(Mount(c.diskKb));
        const std::string path = folder_ + "\\Brief.wav";
        g_recorded = 0;
        ASSERT_EQ(Force(vl::RECORDER_NEW_BACKUPFILE, path), 0);
        vl::SoundFileInfo info = RecordFormat(c.tag);
        ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), 0) << InputError();
        ASSERT_TRUE(PumpUntil([] { return State() != vl::rsRecording; }));
        vl::TVLAudioPlayer* p = vl::Kernel().mainPlayer.get();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return p->PendingFault() == 0; }));
        EXPECT_EQ(State(&info), vl::rsDiskFull);
        EXPECT_FALSE(p->InputActive());
        EXPECT_FALSE(p->input->Paused());
        const int32_t data = p->stream->dataSize;
        EXPECT_GT(data, 0);
        EXPECT_EQ(data % int32_t(c.align), 0);
        EXPECT_EQ(info.FileSize, int32_t(c.header) + data);
        EXPECT_DOUBLE_EQ(info.Duration, double(data) / p->stream->format.avgBytesPerSec);
        // Nothing more is recorded, and the state stays until a command sets one.
        const uint32_t heard = g_recorded;
        PumpFor(500);
        EXPECT_EQ(State(), vl::rsDiskFull);
        EXPECT_EQ(p->stream->dataSize, data);
        EXPECT_LE(g_recorded, heard + 8192);
        // No room for a new take either: said at once.
        EXPECT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 0, &info), vl::AM_ERR_DISK_FULL);

        ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);
        EXPECT_EQ(vl::Kernel().mainPlayer, nullptr);
        uint32_t onDisk = 0;
        ASSERT_NO_FATAL_FAILURE(ExpectWholeDictation(path, c.header, c.align, onDisk));
        EXPECT_EQ(onDisk, uint32_t(data));
        if (c.tag == 1) {
            // The sound that landed is the microphone's, from its start.
            const Bytes f = ReadAll(path);
            auto* s = reinterpret_cast<const int16_t*>(&f[c.header]);
            for (uint32_t i = 0; i < onDisk / 2; ++i) ASSERT_EQ(s[i], ToneSample(i)) << i;
        }
        vl::SoundFileInfo opened{};
        ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path, &opened), 0);
        EXPECT_EQ(opened.FileSize, int32_t(c.header + onDisk));
        EXPECT_EQ(opened.BlockCount, int32_t(onDisk / c.align));
        ASSERT_EQ(Force(vl::PLAYER_PLAY_SOUNDFILE, 0), 0);
        EXPECT_TRUE(PumpUntil([] { return State() == vl::rsStopped; }));
        ASSERT_EQ(Force(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
        EXPECT_EQ(FilesIn(folder_), "Brief.wav");
        disk_.reset();
    }
}

// An insert take on a small disk: a take that the disk holds whole goes in
// whole; one that fills the disk while it is recorded, or that the file
// cannot take when it ends, is dropped and the dictation keeps its old sound
// whole. Either way no take or tail file stays behind, the record shows the
// true length and the dictation closes.
TEST_F(SmallDisk, AnInsertTakeGoesInWholeOrNotAtAll) {
    struct Case {
        int diskKb;
        int64_t takeBytes;  // the take ends (pause) with this much recorded; 0: the disk fills first
        bool merged;
    };
    const uint32_t kOld = 6 * 22050;  // 6 s of PCM
    const uint32_t kAt = 22050;       // 1 s in
    const auto oldSample = [](size_t i) { return static_cast<int16_t>(-1 - int(i % 30000)); };
    for (const Case& c : {Case{180, 0, false}, Case{300, 90000, false}, Case{400, 90000, true}}) {
        SCOPED_TRACE(c.diskKb);
        ASSERT_NO_FATAL_FAILURE(Mount(c.diskKb));
        const std::string path = folder_ + "\\Brief.wav", take = folder_ + "\\Brief.INT";
        const Bytes before = PcmWave(Samples16(kOld / 2, oldSample));
        WriteAll(path, before);
        g_recorded = 0;
        vl::SoundFileInfo info{};
        ASSERT_EQ(Force(vl::PLAYER_OPEN_SOUNDFILE, path, &info), 0);
        ASSERT_EQ(Force(vl::PLAYER_GOTOAUDIOPOS, std::string("1000")), 0);
        ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 1, &info), 0) << InputError();
        if (c.takeBytes == 0) {
            ASSERT_TRUE(PumpUntil([] { return State() != vl::rsRecording; }));
            ASSERT_TRUE(PumpUntil([] { return vl::Kernel().mainPlayer->PendingFault() == 0; }));
        } else {
            ASSERT_TRUE(PumpUntil([&] { return vl::FileSizeOf(take) >= c.takeBytes; }));
            ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 1, &info), 0);  // pause: the take ends
        }
        const int32_t inserted = vl::Kernel().mainPlayer->stream->dataSize - int32_t(kOld);
        EXPECT_EQ(State(&info), c.merged ? vl::rsPaused : vl::rsDiskFull);
        EXPECT_EQ(LastResult(), c.merged ? 0 : vl::AM_ERR_DISK_FULL);
        EXPECT_EQ(inserted > 0, c.merged);
        EXPECT_EQ(vl::Kernel().mainPlayer->InputActive(), c.merged);  // paused, or stopped by the fault
        EXPECT_EQ(FilesIn(folder_), "Brief.wav");
        EXPECT_DOUBLE_EQ(info.Duration, (kOld + inserted) / 22050.0);

        ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);
        EXPECT_EQ(vl::Kernel().mainPlayer, nullptr);
        EXPECT_EQ(FilesIn(folder_), "Brief.wav");
        const Bytes after = ReadAll(path);
        ASSERT_GE(after.size(), 44u + kOld + inserted);
        EXPECT_EQ(Le32(after, 40), kOld + inserted);
        EXPECT_TRUE(std::equal(before.begin() + 44, before.begin() + 44 + kAt, after.begin() + 44));
        auto* t = reinterpret_cast<const int16_t*>(&after[44 + kAt]);
        for (int32_t i = 0; i < inserted / 2; ++i) ASSERT_EQ(t[i], ToneSample(i)) << i;
        EXPECT_TRUE(std::equal(before.begin() + 44 + kAt, before.end(), after.begin() + 44 + kAt + inserted));
        disk_.reset();
    }
}

// The recorder's quit after an insert take that filled the disk: through the
// library, the take stops, close answers and frees the dictation, and the
// library unloads (a player left open would keep its input device, and its
// unload could not end).
TEST_F(SmallDisk, AfterAFullDiskInsertTheLibraryClosesAndUnloads) {
    ASSERT_NO_FATAL_FAILURE(Mount(180));
    const std::string path = folder_ + "\\Brief.wav";
    const Bytes before = PcmWave(Samples16(6 * 11025, [](size_t i) { return static_cast<int16_t>(i % 1000); }));
    WriteAll(path, before);

    KernelLibrary kernel;
    ASSERT_TRUE(kernel.Loaded());
    EXPECT_EQ(kernel.Command(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    EXPECT_EQ(kernel.Command(vl::PLAYER_GOTOAUDIOPOS, std::string("1000")), 0);
    EXPECT_EQ(kernel.Command(vl::RECORDER_RECORD_SOUNDFILE, 1), 0);
    EXPECT_TRUE(PumpUntil([&] { return kernel.State() != vl::rsRecording; }));
    EXPECT_TRUE(PumpUntil([&] { return FilesIn(folder_) == "Brief.wav"; }));
    EXPECT_EQ(kernel.State(), vl::rsDiskFull);
    EXPECT_EQ(kernel.Command(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);
    EXPECT_EQ(kernel.State(), vl::rsNoFileLoaded);
    // On the loading thread, as the recorder unloads it; a hang fails by the test's time-out.
    EXPECT_TRUE(kernel.Free());
    EXPECT_EQ(FilesIn(folder_), "Brief.wav");
    const Bytes after = ReadAll(path);
    ASSERT_GE(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
}

// An edit the disk cannot hold changes nothing: with a dictation of 6 s, a
// clip of the cut second and 8 KB left, copy, cut and paste (each needing
// more) answer 12 and leave the dictation, the clip and the folder byte for
// byte as they were; export keeps its target and answers 10. With room
// again the clip is still the cut second and pastes whole.
TEST_F(SmallDisk, AnEditTheDiskCannotHoldChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Mount(320));
    const std::string path = folder_ + "\\Brief.wav", clip = folder_ + "\\Brief.CLP", part = folder_ + "\\Part.wav";
    const uint32_t kSecond = 22050;
    const Bytes original = PcmWave(Samples16(6 * kSecond / 2, [](size_t i) { return static_cast<int16_t>(-1 - int(i % 30000)); }));
    WriteAll(path, original);
    const Bytes oldPart = PcmWave(Samples16(100, [](size_t i) { return static_cast<int16_t>(i); }));
    WriteAll(part, oldPart);

    KernelLibrary kernel;
    ASSERT_TRUE(kernel.Loaded());
    ASSERT_EQ(kernel.Command(vl::PLAYER_SET_BACKUPFILE, path), 0);
    ASSERT_EQ(kernel.Command(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
    ASSERT_EQ(kernel.Command(vl::PLAYER_SOUNDPART_CUT, std::string("1000#2000")), 0);
    const Bytes cut(original.begin() + 44 + kSecond, original.begin() + 44 + 2 * kSecond);
    ASSERT_EQ(ReadAll(clip), cut);
    const Bytes dictation = ReadAll(path);
    ASSERT_EQ(dictation.size(), original.size() - kSecond);
    ASSERT_NO_FATAL_FAILURE(FillUp(folder_ + "\\filler.bin", 8192));

    struct Case {
        int32_t command;
        const char* operand;  // text, or nullptr for the export list
        int32_t answer;
    };
    for (const Case& c : {Case{vl::PLAYER_SOUNDPART_PASTE, "1000", vl::AM_ERR_DISK_FULL},
                          Case{vl::PLAYER_SOUNDPART_COPY, "0#3000", vl::AM_ERR_DISK_FULL},
                          Case{vl::PLAYER_SOUNDPART_CUT, "0#3000", vl::AM_ERR_DISK_FULL},
                          Case{vl::PLAYER_SOUNDPARTS_EXPORT, nullptr, vl::AM_ERR_SOUNDPART}}) {
        SCOPED_TRACE(c.command);
        vl::test::TExportList list(0, 3000, part);
        const int32_t r = c.operand ? kernel.Command(c.command, std::string(c.operand)) : kernel.Command(c.command, list.Slot());
        EXPECT_EQ(r, c.answer);
        EXPECT_EQ(ReadAll(path), dictation);
        EXPECT_EQ(ReadAll(clip), cut);
        EXPECT_EQ(ReadAll(part), oldPart);
        EXPECT_EQ(FilesIn(folder_), "Brief.CLP Brief.wav Part.wav filler.bin");
        EXPECT_EQ(kernel.info.FileSize, int32_t(dictation.size()));
    }

    DeleteFileA((folder_ + "\\filler.bin").c_str());
    EXPECT_EQ(kernel.Command(vl::PLAYER_SOUNDPART_PASTE, std::string("1000")), 0);
    EXPECT_EQ(kernel.Command(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
    const Bytes after = ReadAll(path);
    ASSERT_EQ(after.size(), original.size() + 808);
    EXPECT_TRUE(std::equal(original.begin(), original.end(), after.begin()));
    EXPECT_EQ(FilesIn(folder_), "Brief.wav Part.wav");
}

// A take a crash left beside its dictation (Brief.INT: its position, then
// the sound), opened by command 13 on a disk with no room for it: 12, the
// take file and the dictation stay byte for byte, and the dictation opens as
// it was. The next open with room merges the take whole where it was
// recorded.
TEST_F(SmallDisk, ATakeACrashLeftStaysUntilTheDictationHoldsIt) {
    ASSERT_NO_FATAL_FAILURE(Mount(320));
    const std::string path = folder_ + "\\Brief.wav", take = folder_ + "\\Brief.INT";
    const uint32_t kAt = 22050, kTake = 90000;
    const Bytes before = PcmWave(Samples16(6 * 11025, [](size_t i) { return static_cast<int16_t>(-1 - int(i % 30000)); }));
    WriteAll(path, before);
    Bytes sound;
    const Bytes takeFile = WriteCrashTake(path, 44 + kAt, kTake, sound);
    ASSERT_NO_FATAL_FAILURE(FillUp(folder_ + "\\filler.bin"));

    {
        KernelLibrary kernel;
        ASSERT_TRUE(kernel.Loaded());
        EXPECT_EQ(kernel.Command(vl::PLAYER_SET_BACKUPFILE, path), vl::AM_ERR_DISK_FULL);
        EXPECT_EQ(ReadAll(take), takeFile);
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_EQ(FilesIn(folder_), "Brief.INT Brief.wav filler.bin");
        EXPECT_EQ(kernel.info.FileSize, int32_t(before.size()));
        // The recorder's open goes on with the dictation as it is.
        EXPECT_EQ(kernel.Command(vl::PLAYER_OPEN_SOUNDFILE, path), 0);
        EXPECT_EQ(kernel.info.FileSize, int32_t(before.size()));
        DeleteFileA((folder_ + "\\filler.bin").c_str());
        EXPECT_EQ(kernel.Command(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
        EXPECT_EQ(ReadAll(take), takeFile);

        EXPECT_EQ(kernel.Command(vl::PLAYER_SET_BACKUPFILE, path), 0);
        EXPECT_EQ(kernel.Command(vl::PLAYER_CLOSE_SOUNDFILE, 0), 0);
    }
    EXPECT_EQ(FilesIn(folder_), "Brief.wav");
    const Bytes after = ReadAll(path);
    ASSERT_EQ(after.size(), before.size() + kTake + 808);
    EXPECT_EQ(Le32(after, 40), 6 * 22050 + kTake);
    EXPECT_TRUE(std::equal(before.begin() + 44, before.begin() + 44 + kAt, after.begin() + 44));
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), after.begin() + 44 + kAt));
    EXPECT_TRUE(std::equal(before.begin() + 44 + kAt, before.end(), after.begin() + 44 + kAt + kTake));
}


// An insert take started on a dictation whose crash take is kept adds that
// take first (its file is the new take's) and goes in where the user was:
// nothing of either take is lost.
TEST_F(SmallDisk, AnInsertTakeAddsTheKeptCrashTakeFirst) {
    ASSERT_NO_FATAL_FAILURE(Mount(400));
    const std::string path = folder_ + "\\Brief.wav";
    const uint32_t kAt = 22050, kTake = 90000, kUser = 3 * 22050;
    const Bytes before = PcmWave(Samples16(6 * 11025, [](size_t i) { return static_cast<int16_t>(-1 - int(i % 30000)); }));
    WriteAll(path, before);
    Bytes sound;
    WriteCrashTake(path, 44 + kAt, kTake, sound);
    ASSERT_NO_FATAL_FAILURE(FillUp(folder_ + "\\filler.bin"));
    vl::SoundFileInfo info{};
    ASSERT_EQ(Force(vl::PLAYER_SET_BACKUPFILE, path, &info), vl::AM_ERR_DISK_FULL);
    DeleteFileA((folder_ + "\\filler.bin").c_str());

    ASSERT_EQ(Force(vl::PLAYER_GOTOAUDIOPOS, std::string("3000")), 0);
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 1, &info), 0) << InputError();
    ASSERT_TRUE(PumpUntil([&] { return vl::FileSizeOf(folder_ + "\\Brief.INT") >= 4 + 3 * 8192; }));
    ASSERT_EQ(Force(vl::RECORDER_RECORD_SOUNDFILE, 1, &info), 0);  // pause: the take ends
    const int32_t recorded = vl::Kernel().mainPlayer->stream->dataSize - int32_t(6 * 22050 + kTake);
    EXPECT_GT(recorded, 0);
    ASSERT_EQ(Force(vl::RECORDER_CLOSE_SOUNDFILE, 0), 0);
    EXPECT_EQ(FilesIn(folder_), "Brief.wav");

    const Bytes after = ReadAll(path);
    ASSERT_GE(after.size(), before.size() + kTake + recorded);
    EXPECT_EQ(Le32(after, 40), 6 * 22050 + kTake + recorded);
    auto at = after.begin() + 44;
    EXPECT_TRUE(std::equal(before.begin() + 44, before.begin() + 44 + kAt, at));
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), at + kAt));
    EXPECT_TRUE(std::equal(before.begin() + 44 + kAt, before.begin() + 44 + kUser, at + kAt + kTake));
    auto* t = reinterpret_cast<const int16_t*>(&*(at + kUser + kTake));
    for (int32_t i = 0; i < recorded / 2; ++i) ASSERT_EQ(t[i], ToneSample(i)) << i;
    EXPECT_TRUE(std::equal(before.begin() + 44 + kUser, before.end(), at + kUser + kTake + recorded));
}

// The close of a dictation with an instruction part and markers on a disk
// that filled while it was open, through the library as the recorder uses
// it (its close 258, and 2): the close answers 12 and loses nothing. The file
// ends with its sound, the part and markers wait beside it, and with room
// again the next open and close give the dictation whole, byte for byte,
// with the marker set while it was open.
TEST_F(SmallDisk, ACloseOnAFullDiskKeepsThePartAndMarkersForTheNextOpen) {
    using TForce = int32_t(__stdcall*)(HWND, int32_t, int32_t*, vl::SoundFileInfo*);
    using TReturn = int32_t(__stdcall*)(int32_t, int32_t*, double*, char**, vl::SoundFileInfo*);
    ASSERT_NO_FATAL_FAILURE(Mount(1024));
    const std::string path = folder_ + "\\Brief.wav", filler = folder_ + "\\filler.bin";
    const Bytes sound = PcmWave(Samples16(3 * 11025, [](size_t i) { return static_cast<int16_t>(i % 1000); }));
    const Bytes part = PcmWave(Samples16(11025 * 3 / 2, [](size_t i) { return static_cast<int16_t>(i % 777); }));
    Bytes original = sound;
    original.insert(original.end(), part.begin(), part.end());
    original.insert(original.end(), vl::kMarkerId, vl::kMarkerId + 8);
    for (int i = 0; i < 800; ++i) original.push_back(static_cast<uint8_t>(i * 11 + 1));

    HMODULE dll = LoadLibraryA((ExeFolder() + "VLTSound.dll").c_str());
    ASSERT_NE(dll, nullptr);
    auto force = reinterpret_cast<TForce>(reinterpret_cast<void*>(GetProcAddress(dll, "ForceAudio")));
    auto query = reinterpret_cast<TReturn>(reinterpret_cast<void*>(GetProcAddress(dll, "ReturnAudio")));
    ASSERT_TRUE(force && query);
    vl::SoundFileInfo info{};
    auto command = [&](int32_t code, int32_t slot) { return force(nullptr, code, &slot, &info); };
    const int32_t text = static_cast<int32_t>(reinterpret_cast<uintptr_t>(path.c_str()));
    for (int32_t close : {vl::RECORDER_CLOSE_SOUNDFILE, vl::PLAYER_CLOSE_SOUNDFILE}) {
        SCOPED_TRACE(close);
        WriteAll(path, original);
        Bytes expected = original;
        const double marker = 1234.5 + close;
        std::memcpy(&expected[expected.size() - 800 + 3 * 8], &marker, 8);

        ASSERT_EQ(command(vl::PLAYER_OPEN_SOUNDFILE, text), 0);
        int32_t index = 3;
        double value = marker;
        query(vl::AM_QUERY_SET_MARKER, &index, &value, nullptr, &info);
        ASSERT_NO_FATAL_FAILURE(FillUp(filler));
        EXPECT_EQ(command(close, 0), vl::AM_ERR_DISK_FULL);
        EXPECT_EQ(ReadAll(path), sound);
        EXPECT_EQ(FilesIn(folder_), "Brief.VFG Brief.VFM Brief.wav filler.bin");

        ASSERT_TRUE(DeleteFileA(filler.c_str()));
        ASSERT_EQ(command(vl::PLAYER_OPEN_SOUNDFILE, text), 0);
        value = 0;
        query(vl::AM_QUERY_GET_MARKER, &index, &value, nullptr, &info);
        EXPECT_EQ(value, marker);
        EXPECT_EQ(command(close, 0), 0);
        EXPECT_EQ(ReadAll(path), expected);
        EXPECT_EQ(FilesIn(folder_), "Brief.wav");
    }
    EXPECT_TRUE(FreeLibrary(dll));
}

}  // namespace
