// Editing commands on real files: a 16-bit mono 11025 Hz dictation whose
// every sample names its own index, so each moved byte can be checked.
#include "soundkernel/uSoundFileOperation.h"

#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TextCatcher.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vl::TSoundFileOperation;
using vl::TUAFStream;
using namespace vl::test;

// Data bytes 2i, 2i+1 hold sample i (mod 65536).
std::vector<uint8_t> Samples(int64_t from, int64_t to) {
    // Builds to - from samples, each holding its own index counted from from; Samples(11025,
    // 22050), for example, gives 11025 samples or 22050 bytes, the second second of a dictation.
    return vl::test::Samples16(static_cast<size_t>(to - from),
                               [from](size_t i) { return static_cast<int16_t>(from + static_cast<int64_t>(i)); });
}

// Joins the byte images in the order given, so an expected data block can be written as the pieces
// that should remain, in their new order.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> r;
    for (auto& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Fixture over one dictation file and the work paths derived from the backup path; header is kept
// as a member so a test can build its own file with another format.
struct Dictation : ::testing::Test {
    std::string path = Here("edit.wav");
    std::string backup = Here("backup.wav");
    vl::TSoundPartPaths work = vl::SoundPartPathsFor(backup);
    std::vector<uint8_t> header;

    void Make(int64_t samples) {
        header = vl::MakeSoundHeader(1, 11025);
        WriteAll(path, vl::test::WaveImage(header, Samples(0, samples)));
        // The clip is removed so a clip left by an earlier test is never pasted or compared.
        DeleteFileA(work.clip.c_str());
    }
    // The data of the file on disk, after checking its two size fields.
    std::vector<uint8_t> Data() {
        auto f = ReadAll(path);
        // The RIFF size must be the file size less 8 and the data size the file size less 44, so
        // Data() only fits files with the 44-byte PCM header.
        EXPECT_EQ(Le32(f, 4), f.size() - 8);
        EXPECT_EQ(Le32(f, 40), f.size() - 44);
        return {f.begin() + 44, f.end()};
    }
    bool ClipExists() { return vl::FileExists(work.clip); }
};

// The cases show the conversion: ms times bytes per second over 1000, truncated, brought down to a
// multiple of align, then held within 0 and limit; 1000.05 ms at 22050 gives 22051.1, then 22051,
// then 22050.
TEST(SoundPartOffset, RoundsAlignsAndLimits) {
    struct { double ms; uint32_t avg; uint16_t align; int64_t limit; int32_t want; } cases[] = {
        {1000, 22050, 2, 1 << 30, 22050},
        {0.04, 22050, 2, 1 << 30, 0},      // below one block
        {0.1, 22050, 2, 1 << 30, 2},       // 2.205 -> 2
        {1000.05, 22050, 2, 1 << 30, 22050},  // 22051.1 -> 22051 -> 22050
        {1000, 2239, 65, 1 << 30, 2210},   // GSM: 2239 -> 34 blocks
        {5000, 22050, 2, 30000, 30000},    // beyond the data
        {-100, 22050, 2, 30000, 0},
    };
    // The ms value is streamed so a failing case can be identified.
    for (auto& c : cases) EXPECT_EQ(vl::SoundPartOffset(c.ms, c.avg, c.align, c.limit), c.want) << c.ms;
}

// 5 s is 55125 samples or 110250 bytes; 1000 ms and 2000 ms map to bytes 22050 and 44100, so 22050
// bytes go and the position stays at the cut's start.
TEST_F(Dictation, CutOfOneSecondRemoves22050BytesAndKeepsThemAsTheClip) {
    Make(55125);  // 5 s
    {
        TUAFStream s(path, TUAFStream::fmOpenReadWrite);
        ASSERT_TRUE(s.valid);
        {
            // The operation is kept in its own scope, so the size and position checks run only
            // after it has been destroyed.
            TSoundFileOperation op(s, work, 1000, 2000);
            EXPECT_EQ(op.StartByte(), 22050);
            EXPECT_EQ(op.EndByte(), 44100);
            op.Cut();
        }
        EXPECT_EQ(s.dataSize, 110250 - 22050);
        EXPECT_DOUBLE_EQ(s.TimeGet(), 1000.0);
    }
    EXPECT_EQ(Data(), Concat({Samples(0, 11025), Samples(22050, 55125)}));
    EXPECT_EQ(ReadAll(work.clip), Samples(11025, 22050));
}

// The 100-sample clip goes in at 1000 ms, which is byte 22050 or sample 11025; 20000 + 100 samples
// give the 40200 bytes checked at the end.
TEST_F(Dictation, PasteInsertsTheClipOnceAndConsumesIt) {
    Make(20000);
    WriteAll(work.clip, Samples(50000, 50100));
    TUAFStream s(path, TUAFStream::fmOpenReadWrite);
    {
        TSoundFileOperation op(s, work, 1000, 0);
        op.Paste();
    }
    EXPECT_FALSE(ClipExists());
    EXPECT_DOUBLE_EQ(s.TimeGet(), 1000.0);
    const auto once = Concat({Samples(0, 11025), Samples(50000, 50100), Samples(11025, 20000)});
    EXPECT_EQ(Data(), once);
    {
        TSoundFileOperation op(s, work, 0, 0);
        op.Paste();  // no clip any more: nothing changes
    }
    EXPECT_EQ(Data(), once);
    EXPECT_EQ(s.dataSize, 40200);
}

// After the cut, 2 s (44100 bytes) remain, so the paste at 60000 ms lands at their end, and the
// position becomes 2000 ms.
TEST_F(Dictation, CutThenPasteAtTheEndMovesThePart) {
    Make(33075);  // 3 s
    TUAFStream s(path, TUAFStream::fmOpenReadWrite);
    { TSoundFileOperation(s, work, 0, 1000).Cut(); }
    { TSoundFileOperation(s, work, 60000, 0).Paste(); }  // beyond the end: appended
    EXPECT_EQ(Data(), Concat({Samples(11025, 33075), Samples(0, 11025)}));
    EXPECT_DOUBLE_EQ(s.TimeGet(), 2000.0);
}

TEST_F(Dictation, DeleteKeepsNothingAndCopyLeavesTheFile) {
    Make(22050);  // 2 s
    TUAFStream s(path, TUAFStream::fmOpenReadWrite);
    // The stream is moved to a point inside the data so the test can show that Copy restores it.
    s.Seek(44 + 300);
    { TSoundFileOperation(s, work, 500, 1500).Copy(); }
    EXPECT_EQ(s.Position(), 44 + 300);  // copy returns to where the stream was
    EXPECT_EQ(Data(), Samples(0, 22050));
    EXPECT_EQ(ReadAll(work.clip), Samples(5512, 16537));

    // An empty or reversed part copies nothing and leaves the clip.
    { TSoundFileOperation(s, work, 1500, 1500).Copy(); }
    { TSoundFileOperation(s, work, 1500, 500).Copy(); }
    EXPECT_EQ(ReadAll(work.clip), Samples(5512, 16537));

    { TSoundFileOperation(s, work, 500, 1500).Delete(); }
    EXPECT_FALSE(ClipExists());
    EXPECT_EQ(Data(), Concat({Samples(0, 5512), Samples(16537, 22050)}));
    EXPECT_DOUBLE_EQ(s.TimeGet(), 11024.0 / 22050 * 1000);
}

// A start after the end removes nothing, and the clip reads back empty.
TEST_F(Dictation, AReversedPartRemovesNothing) {
    Make(22050);
    TUAFStream s(path, TUAFStream::fmOpenReadWrite);
    { TSoundFileOperation(s, work, 1500, 500).Cut(); }
    EXPECT_EQ(Data(), Samples(0, 22050));
    EXPECT_TRUE(ReadAll(work.clip).empty());
}

TEST_F(Dictation, GsmPartsFollowWholeBlocksAndTheFactValue) {
    // 100 GSM blocks of 65 bytes; the bytes are opaque to the editing.
    header = vl::MakeSoundHeader(49, 11025);
    ASSERT_EQ(header.size(), 60u);
    std::vector<uint8_t> data(6500);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 65);
    WriteAll(path, vl::test::WaveImage(header, data));
    {
        TUAFStream s(path, TUAFStream::fmOpenReadWrite);
        ASSERT_TRUE(s.valid);
        TSoundFileOperation op(s, work, 100, 300);  // 223.9 -> 195, 671.7 -> 650
        EXPECT_EQ(op.StartByte(), 195);
        EXPECT_EQ(op.EndByte(), 650);
        op.Cut();
    }
    auto f = ReadAll(path);
    ASSERT_EQ(f.size(), 60u + 6500 - 455);
    EXPECT_EQ(Le32(f, 56), 6045u);
    EXPECT_EQ(Le32(f, 48), 6045u * 320 / 65);  // fact
    EXPECT_EQ(f[60 + 195], 10);                // block 10 follows block 2
    EXPECT_EQ(ReadAll(work.clip).size(), 455u);
}

// The progress text the sender is expected to produce for one path and value.
std::string Progress(const std::string& path, const char* value) {
    return vl::MakeProgressText("PROGRESS ", path, value);
}

// Part a covers bytes 0 to 22050. Part b runs from 2000 to 2500 ms, which gives bytes 44100 to
// 55124 after alignment, or samples 22050 to 27561. The 5 bytes already in b's file give way to
// the new part.
TEST_F(Dictation, ExportWritesEachPartAsAWaveFileWithProgress) {
    Make(33075);
    const std::string a = Here("part a.wav"), b = Here("part b.wav");
    WriteAll(b, std::vector<uint8_t>(5, 'x'));  // an old file there is replaced

    struct Element { double start, end; const char* path; };
    static_assert(sizeof(Element) == 24 || sizeof(Element) == 20);
    uint8_t elements[40] = {};
    auto put = [&](int i, double s, double e, const std::string& p) {
        const char* ptr = p.c_str();
        // Each element takes 20 bytes: the start and end as doubles, then four bytes of the path's
        // pointer; cbElements below matches this stride.
        std::memcpy(elements + i * 20, &s, 8);
        std::memcpy(elements + i * 20 + 8, &e, 8);
        std::memcpy(elements + i * 20 + 16, &ptr, 4);
    };
    put(0, 0, 1000, a);
    put(1, 2000, 2500, b);
    // A one-dimensional SAFEARRAY of two elements, built by hand over the buffer above.
    SAFEARRAY sa{};
    sa.cDims = 1;
    sa.cbElements = 20;
    sa.pvData = elements;
    sa.rgsabound[0].cElements = 2;

    std::vector<vl::TSoundPartExport> parts;
    ASSERT_TRUE(vl::ReadSoundPartList(&sa, parts));
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[1].target, b);
    EXPECT_DOUBLE_EQ(parts[1].startMs, 2000);

    vl::test::TTextCatcher c;  // the export's progress texts
    vl::TProgressSender sender("PROGRESS ");
    TUAFStream s(path, TUAFStream::fmOpenReadWrite);
    // The stream is moved first so the test can show that the export returns it to where it was.
    s.Seek(44 + 1000);
    EXPECT_EQ(vl::ExportSoundParts(s, work, parts, c.Handle(), sender), 0);
    EXPECT_EQ(s.Position(), 44 + 1000);

    auto fa = ReadAll(a), fb = ReadAll(b);
    auto ha = vl::MakeSoundHeader(1, 11025);
    ASSERT_EQ(fa.size(), 44u + 22050);
    EXPECT_TRUE(std::equal(ha.begin() + 8, ha.begin() + 40, fa.begin() + 8));  // WAVE, fmt, "data"
    EXPECT_EQ(Le32(fa, 4), fa.size() - 8);
    EXPECT_EQ(Le32(fa, 40), 22050u);
    EXPECT_EQ(std::vector<uint8_t>(fa.begin() + 44, fa.end()), Samples(0, 11025));
    EXPECT_EQ(std::vector<uint8_t>(fb.begin() + 44, fb.end()), Samples(22050, 27562));
    EXPECT_EQ(Data(), Samples(0, 33075));  // the dictation is as it was

    // The texts expected in order: the dictation at 0, then each target with its share done, then
    // the last target at 0.
    std::vector<std::string> want = {Progress(path, "0"), Progress(a, "50"), Progress(b, "100"), Progress(b, "0")};
    EXPECT_EQ(c.Texts(), want);
}

// The part aimed at the open dictation makes the export return 10, though the part before it is
// still written as fine.wav; the dictation itself stays byte for byte as it was.
TEST_F(Dictation, ExportRefusesTheOpenFileAsTarget) {
    Make(11025);
    const auto before = ReadAll(path);
    std::vector<vl::TSoundPartExport> parts = {{0, 500, Here("fine.wav")}, {0, 500, path}};
    vl::TProgressSender sender("PROGRESS ");
    TUAFStream s(path, TUAFStream::fmOpenReadWrite);
    EXPECT_EQ(vl::ExportSoundParts(s, work, parts, nullptr, sender), 10);
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_EQ(ReadAll(Here("fine.wav")).size(), 44u + 11024);

    // An empty target also gives 10, and a null list cannot be read.
    parts = {{0, 500, ""}};
    EXPECT_EQ(vl::ExportSoundParts(s, work, parts, nullptr, sender), 10);
    std::vector<vl::TSoundPartExport> none;
    EXPECT_FALSE(vl::ReadSoundPartList(nullptr, none));
}

// A PCM format chunk that is not the house format is copied as it stands to offset 20 of a 44-byte
// header.
TEST(WaveHeader, ForeignFormatsKeepTheirOwnFormatChunk) {
    // 8-bit stereo PCM at 8000 Hz: no fresh mono header, the file's own one.
    WAVEFORMATEX w{WAVE_FORMAT_PCM, 2, 8000, 16000, 2, 8, 0};
    auto h = vl::MakeWaveHeader(reinterpret_cast<const uint8_t*>(&w), 16, 1000);
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(std::memcmp(h.data() + 20, &w, 16), 0);
    // IMA ADPCM 256-byte blocks of 505 samples: fact counts samples.
    uint8_t ima[20] = {};
    uint16_t v16;
    v16 = 17; std::memcpy(ima, &v16, 2);
    v16 = 256; std::memcpy(ima + 12, &v16, 2);
    v16 = 2; std::memcpy(ima + 16, &v16, 2);
    v16 = 505; std::memcpy(ima + 18, &v16, 2);
    auto hi = vl::MakeWaveHeader(ima, 20, 2560);
    ASSERT_EQ(hi.size(), 60u);
    std::vector<uint8_t> hv(hi.begin(), hi.end());
    EXPECT_EQ(Le32(hv, 48), 5050u);
    EXPECT_EQ(Le32(hv, 56), 2560u);
    EXPECT_EQ(Le32(hv, 4), 52u + 2560);
    // Ours: identical to the fresh headers of new dictations.
    auto gsm = vl::MakeSoundHeader(49, 11025);
    auto mine = vl::MakeWaveHeader(gsm.data() + 20, 20, 0);
    EXPECT_EQ(mine, gsm);
}

}  // namespace
