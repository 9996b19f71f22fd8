// Commands 16 to 19 and 22 through the kernel interface on a real
// dictation: the text operands, the work files beside the backup file, the
// position afterwards and the file as it is left on close.
#include "soundkernel/uAudioMain.h"
#include "soundkernel/uSoundFileOperation.h"

#include "soundkernel/libshared/testing/ExportList.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vl::test;

int32_t Command(int32_t code, const char* text = nullptr) {
    int32_t slot = static_cast<int32_t>(reinterpret_cast<uintptr_t>(text));
    vl::SoundFileInfo info{};
    return vl::ForceAudio(nullptr, code, &slot, &info);
}

double Position() {
    double ms = -1;
    int32_t i = 0;
    char* text = nullptr;
    vl::SoundFileInfo info{};
    vl::ReturnAudio(vl::AM_QUERY_POSITION, &i, &ms, &text, &info);
    return ms;
}

// 4 s of 16-bit mono 11025 Hz sound whose sample i holds i.
void MakeDictation(const std::string& path) {
    WriteAll(path, vl::test::PcmWave(vl::test::Samples16(44100, [](size_t i) { return static_cast<int16_t>(i); })));
}

int16_t SampleAt(const std::vector<uint8_t>& file, size_t index) {
    int16_t s;
    std::memcpy(&s, file.data() + 44 + 2 * index, 2);
    return s;
}

// Command 22 with one part.
int32_t Export(double startMs, double endMs, const std::string& target) {
    vl::test::TExportList list(startMs, endMs, target);
    int32_t slot = list.Slot();
    vl::SoundFileInfo info{};
    return vl::ForceAudio(nullptr, vl::PLAYER_SOUNDPARTS_EXPORT, &slot, &info);
}

TEST(SoundPartCommands, CutPasteCopyDeleteAndExportThroughTheKernel) {
    const std::string dictation = Here("kernel edit.wav"), backup = Here("kernel backup.wav");
    const auto work = vl::SoundPartPathsFor(backup);
    MakeDictation(dictation);
    DeleteFileA(work.clip.c_str());
    ASSERT_EQ(Command(vl::PLAYER_SET_BACKUPFILE, backup.c_str()), 0);
    ASSERT_EQ(Command(vl::PLAYER_OPEN_SOUNDFILE, dictation.c_str()), 0);

    EXPECT_EQ(Command(vl::PLAYER_SOUNDPART_CUT, " 1000 # 2000 "), 0);
    EXPECT_DOUBLE_EQ(Position(), 1000.0);
    EXPECT_EQ(ReadAll(work.clip).size(), 22050u);

    EXPECT_EQ(Command(vl::PLAYER_SOUNDPART_PASTE, "3000"), 0);  // the end of the 3 s left
    EXPECT_FALSE(vl::FileExists(work.clip));
    EXPECT_DOUBLE_EQ(Position(), 3000.0);
    EXPECT_EQ(Command(vl::PLAYER_SOUNDPART_PASTE, "0"), 0);  // consumed: nothing happens

    EXPECT_EQ(Command(vl::PLAYER_SOUNDPART_COPY, "0#500"), 0);
    EXPECT_EQ(ReadAll(work.clip).size(), 11024u);
    EXPECT_EQ(Command(vl::PLAYER_SOUNDPART_DELETE, "0#500"), 0);
    EXPECT_FALSE(vl::FileExists(work.clip));

    // Export of the first half second of what is left.
    const std::string target = Here("kernel part.wav");
    EXPECT_EQ(Export(0, 500, target), 0);

    EXPECT_EQ(Command(vl::PLAYER_CLOSE_SOUNDFILE), 0);

    // 4 s - 1 s cut + 1 s pasted at the end - 11024 bytes deleted from the start,
    // then the marker block written on close.
    const auto file = ReadAll(dictation);
    const uint32_t data = Le32(file, 40);
    EXPECT_EQ(data, 88200u - 11024);
    ASSERT_EQ(file.size(), 44u + data + 808);
    EXPECT_EQ(std::memcmp(file.data() + 44 + data, "MARKER  ", 8), 0);
    EXPECT_EQ(SampleAt(file, 0), 5512);             // after the deleted half second
    EXPECT_EQ(SampleAt(file, 11025 - 5512), 22050);  // the cut second is gone
    EXPECT_EQ(SampleAt(file, 33075 - 5512), 11025);  // and pasted at the end

    const auto part = ReadAll(target);
    ASSERT_EQ(part.size(), 44u + 11024);
    int16_t first;
    std::memcpy(&first, part.data() + 44, 2);
    EXPECT_EQ(first, 5512);
}

// The clip the user cut is still there after an export, byte for byte, and
// pastes as it was cut.
TEST(SoundPartCommands, ExportLeavesTheClip) {
    const std::string dictation = Here("clip keep.wav"), backup = Here("clip backup.wav");
    const auto work = vl::SoundPartPathsFor(backup);
    MakeDictation(dictation);
    DeleteFileA(work.clip.c_str());
    ASSERT_EQ(Command(vl::PLAYER_SET_BACKUPFILE, backup.c_str()), 0);
    ASSERT_EQ(Command(vl::PLAYER_OPEN_SOUNDFILE, dictation.c_str()), 0);
    ASSERT_EQ(Command(vl::PLAYER_SOUNDPART_CUT, "1000#2000"), 0);
    const auto clip = ReadAll(work.clip);
    ASSERT_EQ(clip.size(), 22050u);

    const std::string target = Here("clip export.wav");
    ASSERT_EQ(Export(0, 500, target), 0);
    EXPECT_EQ(ReadAll(work.clip), clip);
    const auto part = ReadAll(target);
    ASSERT_EQ(part.size(), 44u + 11024);
    EXPECT_EQ(SampleAt(part, 0), 0);
    EXPECT_EQ(SampleAt(part, 5511), 5511);

    EXPECT_EQ(Command(vl::PLAYER_SOUNDPART_PASTE, "0"), 0);
    EXPECT_EQ(Command(vl::PLAYER_CLOSE_SOUNDFILE), 0);
    const auto file = ReadAll(dictation);
    EXPECT_EQ(Le32(file, 40), 88200u);
    EXPECT_EQ(SampleAt(file, 0), 11025);  // the cut second, back at the start
    EXPECT_EQ(SampleAt(file, 11025), 0);
}

}  // namespace
