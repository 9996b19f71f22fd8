#include "soundkernel/libshared/uUAFRW.h"
#include "soundkernel/libshared/uAdditionsNote.h"
#include "soundkernel/libshared/uVar.h"

#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace vl::test;

// A PCM mono 16-bit file: the fresh header plus data bytes 3, 10, 17, ...
Bytes PcmFile(uint32_t dataBytes, int rate = 11025) {
    return vl::test::PcmWave(vl::test::ByteSeries(dataBytes, [](size_t i) { return static_cast<uint8_t>(i * 7 + 3); }), rate);
}

Bytes MarkerBlock() {
    Bytes b(vl::kMarkerId, vl::kMarkerId + 8);
    for (int i = 0; i < vl::kMarkerTableBytes; ++i) b.push_back(static_cast<uint8_t>(i % 251 + 1));
    return b;
}

// Stands in for the kernel: marker table, position clock, last result.
struct FakeHost : vl::IUAFHost {
    uint8_t table[vl::kMarkerTableBytes];
    double clock = -1;
    int created = 0, freed = 0;
    int32_t lastResult = 0;
    bool paused = false;
    FakeHost() { std::memset(table, 0xEE, sizeof table); }
    uint8_t* MarkerTable() override { return table; }
    void SetPositionClock(double ms) override { clock = ms; }
    void StreamCreated(vl::TUAFStream&) override { ++created; }
    void StreamFreed(vl::TUAFStream&) override { ++freed; }
    void SetLastResult(int32_t c) override { lastResult = c; }
    bool InputPaused() override { return paused; }
};

TEST(UAFStream, PcmHeaderFieldsAndZeroMarkersAddedOnClose) {
    std::string path = Here("plain.wav");
    Bytes file = PcmFile(20000);
    WriteAll(path, file);
    FakeHost host;
    {
        vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
        ASSERT_TRUE(s.valid);
        EXPECT_EQ(host.created, 1);
        EXPECT_EQ(s.format.formatTag, 1);
        EXPECT_EQ(s.format.channels, 1);
        EXPECT_EQ(s.format.samplesPerSec, 11025u);
        EXPECT_EQ(s.format.avgBytesPerSec, 22050u);
        EXPECT_EQ(s.format.blockAlign, 2);
        EXPECT_EQ(s.format.bitsPerSample, 16);
        EXPECT_EQ(s.dataStart, 44);
        EXPECT_EQ(s.dataSize, 20000);
        EXPECT_EQ(s.factPosition, 0);
        EXPECT_EQ(s.Position(), 44);
        EXPECT_TRUE(s.instructionPath.empty());
        for (uint8_t m : host.table) ASSERT_EQ(m, 0);  // no marker block: all entries zero
        s.CloseWriteBack();
    }
    EXPECT_EQ(host.freed, 1);
    Bytes after = ReadAll(path);
    ASSERT_EQ(after.size(), file.size() + 808);
    EXPECT_TRUE(std::equal(file.begin(), file.end(), after.begin()));
    EXPECT_EQ(std::memcmp(&after[file.size()], "MARKER  ", 8), 0);
    for (size_t i = file.size() + 8; i < after.size(); ++i) ASSERT_EQ(after[i], 0);
}

// Instruction part and marker block: cut out while open, back byte for byte on close.
TEST(UAFStream, InstructionPartAndMarkersSurviveOpenAndClose) {
    std::string path = Here("withpart.wav");
    Bytes sound = PcmFile(20000);
    Bytes part = PcmFile(1000, 8000);
    Bytes markers = MarkerBlock();
    Bytes file = sound;
    file.insert(file.end(), part.begin(), part.end());
    file.insert(file.end(), markers.begin(), markers.end());
    WriteAll(path, file);
    DeleteFileA(Here("withpart.VFG").c_str());

    FakeHost host;
    {
        vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
        ASSERT_TRUE(s.valid);
        EXPECT_EQ(s.dataSize, 20000);
        EXPECT_EQ(s.instructionPath, Here("withpart.VFG"));
        EXPECT_EQ(ReadAll(s.instructionPath), part);
        EXPECT_EQ(vl::FileSizeOf(path), int64_t(sound.size()));  // cut to D + S
        EXPECT_EQ(std::memcmp(host.table, markers.data() + 8, 800), 0);
        s.CloseWriteBack();
    }
    EXPECT_EQ(ReadAll(path), file);
    EXPECT_FALSE(vl::FileExists(Here("withpart.VFG")));
}

// What the open takes as the dictation's instruction part and markers, from
// the file, its ".VFG" side file and the note beside it ("VFM", written by
// every open, removed by a close that wrote everything back). A whole part
// in the file is the dictation's own; the ".VFG" only when the note names it
// by size and checksum; markers from the note only when the note agrees
// with the part taken. Every case is closed again: the file then ends with
// the part and markers the open took.
TEST(UAFStream, TheOpenFindsPartAndMarkersByClearRules) {
    const Bytes sound = PcmFile(20000);
    const Bytes part = PcmFile(3000, 8000);
    const Bytes other = PcmFile(1800, 22050);
    const Bytes fileMarkers = MarkerBlock();
    const Bytes fileEntries(fileMarkers.begin() + 8, fileMarkers.end());
    Bytes noteMarkers(800);
    for (size_t i = 0; i < noteMarkers.size(); ++i) noteMarkers[i] = static_cast<uint8_t>(255 - i % 200);
    const Bytes none, zeros(800, 0);
    auto cat = [](std::initializer_list<const Bytes*> parts) {
        Bytes b;
        for (const Bytes* p : parts) b.insert(b.end(), p->begin(), p->end());
        return b;
    };
    const Bytes halfPart(part.begin(), part.begin() + part.size() / 2);
    enum NoteKind { kNoNote, kNoteOfPart, kNoteWithoutPart, kBrokenNote };
    struct Case {
        const char* what;
        Bytes file;          // the dictation as the open finds it
        const Bytes* side;   // the ".VFG" beside it, or null
        NoteKind note;       // with noteMarkers
        const Bytes* takes;  // the part the open takes
        const Bytes* marks;  // the markers it takes
        bool sideStays;      // a ".VFG" the open did not take stays as it was
    } cases[] = {
        {"killed while open", sound, &part, kNoteOfPart, &part, &noteMarkers, false},
        {"the close could not write: a cut-off copy", cat({&sound, &halfPart}), &part, kNoteOfPart, &part,
         &noteMarkers, false},
        {"killed in the close after the part", cat({&sound, &part}), &part, kNoteOfPart, &part, &noteMarkers, false},
        {"a stale .VFG beside a file with its own part", cat({&sound, &other, &fileMarkers}), &part, kNoteOfPart,
         &other, &fileEntries, false},
        {"a whole part of its own and a note of another", cat({&sound, &other}), &part, kNoteOfPart, &other, &zeros,
         false},
        {"a .VFG the note does not name", sound, &other, kNoteOfPart, &none, &zeros, true},
        {"a .VFG without a note", sound, &part, kNoNote, &none, &zeros, true},
        {"a note that is not whole", sound, &part, kBrokenNote, &none, &zeros, true},
        {"markers only", sound, nullptr, kNoteWithoutPart, &none, &noteMarkers, false},
        {"a note of no part beside a .VFG", sound, &other, kNoteWithoutPart, &none, &noteMarkers, true},
        {"a note naming a part with no .VFG", sound, nullptr, kNoteOfPart, &none, &zeros, false},
        {"a closed dictation", cat({&sound, &part, &fileMarkers}), nullptr, kNoNote, &part, &fileEntries, false},
        {"a cut-off part and nothing beside", cat({&sound, &halfPart}), nullptr, kNoNote, &halfPart, &zeros, false},
    };
    const std::string path = Here("rules.wav"), side = Here("rules.VFG"), note = Here("rules.VFM");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path, c.file);
        DeleteFileA(side.c_str());
        DeleteFileA(note.c_str());
        if (c.side) WriteAll(side, *c.side);
        if (c.note != kNoNote) {
            vl::TAdditionsNote n;
            if (c.note != kNoteWithoutPart) {
                n.partBytes = static_cast<uint32_t>(part.size());
                n.partSum = vl::PartSum(part.data(), part.size());
            }
            std::memcpy(n.markers, noteMarkers.data(), 800);
            std::string bytes = vl::NoteBytes(n);
            if (c.note == kBrokenNote) bytes[20] ^= 1;
            WriteAll(note, Bytes(bytes.begin(), bytes.end()));
        }
        FakeHost host;
        {
            vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
            ASSERT_TRUE(s.valid);
            EXPECT_EQ(vl::FileSizeOf(path), int64_t(sound.size()));
            if (c.takes->empty()) {
                EXPECT_TRUE(s.instructionPath.empty());
            } else {
                EXPECT_EQ(s.instructionPath, side);
                EXPECT_EQ(ReadAll(side), *c.takes);
            }
            EXPECT_EQ(Bytes(host.table, host.table + 800), *c.marks);
            // The note says so at once, for a program that ends now; with
            // nothing to keep there is none.
            vl::TAdditionsNote kept;
            if (c.takes->empty() && *c.marks == zeros) {
                EXPECT_FALSE(Exists(note));
            } else {
                ASSERT_TRUE(vl::ReadNote(note, kept));
                EXPECT_EQ(kept.partBytes, c.takes->size());
                EXPECT_EQ(Bytes(kept.markers, kept.markers + 800), *c.marks);
            }
            s.CloseWriteBack();
        }
        const Bytes marked = cat({&fileMarkers});
        Bytes expected = cat({&sound, c.takes});
        expected.insert(expected.end(), marked.begin(), marked.begin() + 8);
        expected.insert(expected.end(), c.marks->begin(), c.marks->end());
        EXPECT_EQ(ReadAll(path), expected);
        EXPECT_FALSE(Exists(note));
        if (c.sideStays)
            EXPECT_EQ(ReadAll(side), *c.side);
        else
            EXPECT_FALSE(Exists(side));
    }
}

// Markers set and a part recorded while the dictation is open reach the
// note as they change: a program killed then leaves them for the next open.
TEST(UAFStream, TheNoteFollowsMarkersAndPart) {
    const std::string path = Here("follow.wav"), side = Here("follow.VFG"), note = Here("follow.VFM");
    const Bytes sound = PcmFile(4000);
    const Bytes part = PcmFile(2000, 8000);
    WriteAll(path, sound);
    DeleteFileA(side.c_str());
    DeleteFileA(note.c_str());
    FakeHost host;
    vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
    ASSERT_TRUE(s.valid);
    EXPECT_FALSE(Exists(note));  // nothing to keep yet
    host.table[17] = 0x42;
    ASSERT_TRUE(s.KeepNote());
    // A part being recorded is none yet; recorded, it is the side file's bytes.
    s.instructionPath = side;
    s.NotePart(false);
    WriteAll(side, part);
    vl::TAdditionsNote kept;
    ASSERT_TRUE(vl::ReadNote(note, kept));
    EXPECT_EQ(kept.partBytes, 0u);
    EXPECT_EQ(kept.markers[17], 0x42);
    s.NotePart(true);
    ASSERT_TRUE(vl::ReadNote(note, kept));
    EXPECT_EQ(kept.partBytes, part.size());
    EXPECT_EQ(kept.partSum, vl::PartSum(part.data(), part.size()));
    // Markers cleared and the part gone: nothing to keep, no note.
    std::memset(host.table, 0, sizeof host.table);
    s.instructionPath.clear();
    s.NotePart(true);
    EXPECT_FALSE(Exists(note));
}

// The instruction part opened by a side player keeps the main file's markers.
TEST(UAFStream, SideFileLeavesMarkersAndIsNotWrittenBack) {
    std::string path = Here("side.VFG");
    Bytes part = PcmFile(1000);
    WriteAll(path, part);
    FakeHost host;
    std::memset(host.table, 0x5A, sizeof host.table);
    {
        vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
        ASSERT_TRUE(s.valid);
        s.CloseWriteBack();
    }
    for (uint8_t m : host.table) ASSERT_EQ(m, 0x5A);
    EXPECT_EQ(ReadAll(path), part);
}

// Files that are not sound files open as not valid and stay byte for byte.
TEST(UAFStream, InvalidFilesStayUnchanged) {
    struct Case { const char* name; Bytes bytes; };
    Bytes noData = PcmFile(100);
    std::memcpy(&noData[36], "junk", 4);  // no "data" anywhere
    Bytes text(500, 'x');
    std::vector<Case> cases = {{"short.wav", Bytes(35, 'R')}, {"empty.wav", {}}, {"nodata.wav", noData},
                               {"text.wav", text}};
    for (auto& c : cases) {
        std::string path = Here(c.name);
        WriteAll(path, c.bytes);
        FakeHost host;
        {
            vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
            EXPECT_FALSE(s.valid) << c.name;
            s.CloseWriteBack();
        }
        EXPECT_EQ(ReadAll(path), c.bytes) << c.name;
    }
    EXPECT_THROW(vl::TUAFStream(Here("missing.wav"), vl::TFileStream::fmOpenReadWrite), vl::EStreamError);
}

// A chunk walk that runs off the file falls back to the byte scan for "data".
TEST(UAFStream, ByteScanFindsDataWhenTheWalkFails) {
    Bytes b;
    PutId(b, "RIFF"); Put32(b, 0); PutId(b, "WAVE");
    PutId(b, "fmt "); Put32(b, 16);
    Bytes fmt = {1, 0, 1, 0, 0x11, 0x2B, 0, 0, 0x22, 0x56, 0, 0, 2, 0, 16, 0};
    b.insert(b.end(), fmt.begin(), fmt.end());
    PutId(b, "LIST"); Put32(b, 0x7FFFFFF0);  // a size far beyond the file
    PutId(b, "data"); Put32(b, 400);
    for (int i = 0; i < 400; ++i) b.push_back(static_cast<uint8_t>(i));
    std::string path = Here("scan.wav");
    WriteAll(path, b);
    FakeHost host;
    vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.dataStart, 52);
    EXPECT_EQ(s.dataSize, 400);
    uint8_t* block = nullptr;
    ASSERT_EQ(s.ReadConverted(block, 4096), 400);
    EXPECT_EQ(block[399], static_cast<uint8_t>(399));
    EXPECT_EQ(s.ReadConverted(block, 4096), 0);
}

// A data size beyond the file is taken as what the file holds: the cut
// never grows the file.
TEST(UAFStream, DataSizeBeyondTheFileIsClamped) {
    Bytes b = PcmFile(300);
    uint32_t big = 100000;
    std::memcpy(&b[40], &big, 4);
    std::string path = Here("long.wav");
    WriteAll(path, b);
    FakeHost host;
    vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.dataSize, 300);
    EXPECT_EQ(vl::FileSizeOf(path), int64_t(b.size()));
}

TEST(UAFStream, TimeGetAndSet) {
    std::string path = Here("time.wav");
    WriteAll(path, PcmFile(22050));  // 1000 ms
    FakeHost host;
    vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
    ASSERT_TRUE(s.valid);
    struct { double set; int64_t pos; double clock; } cases[] = {
        {0.01, 44, 0},              // less than one block: the data start
        {-50, 44, 0},
        {500, 44 + 11024, 11024 / 22.050},  // 11025 bytes: aligned down to the block
        {1000, 44 + 22050, 1000},
        {99999, 44 + 22050, 1000},  // beyond the end: D + S
    };
    for (auto& c : cases) {
        s.TimeSet(c.set);
        EXPECT_EQ(s.Position(), c.pos) << c.set;
        EXPECT_NEAR(host.clock, c.clock, 1e-9) << c.set;
    }
    s.Seek(44 + 2205);
    EXPECT_NEAR(s.TimeGet(), 100, 1e-9);
    s.Seek(10);
    EXPECT_EQ(s.TimeGet(), 0);
    s.Seek(44 + 30000);
    EXPECT_NEAR(s.TimeGet(), 1000, 1e-9);
}

TEST(UAFStream, OverwriteGrowsAndFixesSizes) {
    std::string path = Here("grow.wav");
    WriteAll(path, PcmFile(1000));
    FakeHost host;
    {
        vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
        ASSERT_TRUE(s.valid);
        Bytes rec(800, 0x41);
        s.Seek(44 + 600);
        s.WriteConverted(rec.data(), 800);  // 400 over the end
        EXPECT_EQ(s.dataSize, 1400);
        EXPECT_EQ(s.Position(), 44 + 1400);
    }
    Bytes after = ReadAll(path);
    ASSERT_EQ(after.size(), 44u + 1400);
    EXPECT_EQ(Le32(after, 4), 1436u);
    EXPECT_EQ(Le32(after, 40), 1400u);
    EXPECT_EQ(after[44 + 599], static_cast<uint8_t>(599 * 7 + 3));
    EXPECT_EQ(after[44 + 600], 0x41);
}

TEST(UAFStream, InsertModeWritesTheTakeToTheIntFile) {
    std::string path = Here("ins.wav");
    Bytes file = PcmFile(2000);
    WriteAll(path, file);
    DeleteFileA(Here("ins.INT").c_str());
    FakeHost host;
    {
        vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
        s.insertMode = true;
        s.Seek(44 + 1000);
        Bytes a(100, 1), b(50, 2);
        s.WriteConverted(a.data(), 100);
        host.paused = true;
        s.WriteConverted(a.data(), 100);  // paused input stores nothing
        host.paused = false;
        s.WriteConverted(b.data(), 50);
        EXPECT_EQ(s.dataSize, 2000);
    }
    Bytes take = ReadAll(Here("ins.INT"));
    ASSERT_EQ(take.size(), 4u + 150);
    EXPECT_EQ(Le32(take, 0), 1044u);
    EXPECT_EQ(take[4], 1);
    EXPECT_EQ(take[104], 2);
    EXPECT_EQ(ReadAll(path), file);
}

// The converter's rules: the file is neither cut nor given markers.
TEST(UAFStream, ConverterOptionsLeaveAdditionsAlone) {
    std::string path = Here("conv.wav");
    Bytes file = PcmFile(4000);
    Bytes part = PcmFile(100);
    file.insert(file.end(), part.begin(), part.end());
    WriteAll(path, file);
    vl::TUAFOptions opt;
    opt.dictationFile = false;
    opt.pcmReadThroughAcm = true;
    opt.factRule = vl::TFactRule::ByFormat;
    {
        vl::TUAFStream s(path, vl::TFileStream::fmOpenRead, nullptr, opt);
        ASSERT_TRUE(s.valid);
        EXPECT_TRUE(s.instructionPath.empty());
        uint8_t* block = nullptr;
        int32_t n = s.ReadConverted(block, 4096);
        ASSERT_EQ(n, 4000);  // PCM 16 bit through ACM comes out the same
        EXPECT_EQ(std::memcmp(block, file.data() + 44, 4000), 0);
        s.CloseWriteBack();
    }
    EXPECT_EQ(ReadAll(path), file);
}

TEST(SoundHeader, KernelHeaders) {
    Bytes pcm = vl::MakeSoundHeader(1, 22050);
    ASSERT_EQ(pcm.size(), 44u);
    EXPECT_EQ(std::memcmp(pcm.data(), "RIFF", 4), 0);
    EXPECT_EQ(Le32(pcm, 4), 36u);
    EXPECT_EQ(Le32(pcm, 16), 16u);
    EXPECT_EQ(Le32(pcm, 20), 0x00010001u);  // tag 1, one channel
    EXPECT_EQ(Le32(pcm, 24), 22050u);
    EXPECT_EQ(Le32(pcm, 28), 44100u);
    EXPECT_EQ(Le32(pcm, 32), 0x00100002u);  // align 2, 16 bits
    EXPECT_EQ(std::memcmp(&pcm[36], "data\0\0\0\0", 8), 0);

    Bytes gsm = vl::MakeSoundHeader(49, 8000);
    ASSERT_EQ(gsm.size(), 60u);
    EXPECT_EQ(Le32(gsm, 4), 52u);
    EXPECT_EQ(Le32(gsm, 16), 20u);
    EXPECT_EQ(Le32(gsm, 20), 0x00010031u);
    EXPECT_EQ(Le32(gsm, 24), 11025u);  // whatever rate was asked
    EXPECT_EQ(Le32(gsm, 28), 2239u);
    EXPECT_EQ(Le32(gsm, 32), 65u);
    EXPECT_EQ(Le32(gsm, 36), (320u << 16) | 2);
    EXPECT_EQ(std::memcmp(&gsm[40], "fact", 4), 0);
    EXPECT_EQ(std::memcmp(&gsm[52], "data", 4), 0);

    EXPECT_TRUE(vl::MakeSoundHeader(2, 11025).empty());
    std::string other = Here("other.wav");
    EXPECT_TRUE(vl::WriteSoundHeader(other, 17, 11025));
    EXPECT_EQ(vl::FileSizeOf(other), 0);
    EXPECT_FALSE(vl::WriteSoundHeader(Here("no\\such\\folder\\x.wav"), 1, 11025));
}

TEST(SoundHeader, AppendAndFix) {
    std::string target = Here("target.wav"), clip = Here("clip.raw");
    Bytes data(650, 0x33);
    WriteAll(clip, data);
    ASSERT_TRUE(vl::WriteSoundHeader(target, 49, 11025));
    ASSERT_TRUE(vl::AppendAndFix(target, clip, 49));
    Bytes t = ReadAll(target);
    ASSERT_EQ(t.size(), 60u + 650);
    EXPECT_EQ(Le32(t, 4), 60u + 650 - 8);
    EXPECT_EQ(Le32(t, 56), 650u);
    EXPECT_EQ(Le32(t, 48), 3200u);
    EXPECT_FALSE(vl::AppendAndFix(target, Here("nothere.raw"), 1));
}

// GSM 6.10 through Wine's real ACM: recorded PCM goes in compressed, the
// fact value follows the data size, and reading gives PCM back.
TEST(UAFStream, Gsm610ConvertedWriteAndRead) {
    std::string path = Here("gsm.wav");
    ASSERT_TRUE(vl::WriteSoundHeader(path, 49, 11025));
    FakeHost host;
    uint32_t block = 0;
    const int kBuffers = 6;
    {
        vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
        ASSERT_TRUE(s.valid);
        EXPECT_EQ(s.factPosition, 48);
        EXPECT_EQ(s.dataStart, 60);
        block = s.BlockSize(8192);
        RecordProperty("GsmBlockSize", static_cast<int>(block));
        ASSERT_GT(block, 0u);
        EXPECT_EQ(block % 640, 0u) << block;  // whole GSM blocks of 320 samples
        std::vector<int16_t> pcm(block / 2);
        for (int b = 0; b < kBuffers; ++b) {
            for (size_t i = 0; i < pcm.size(); ++i)
                pcm[i] = static_cast<int16_t>(8000 * std::sin((b * pcm.size() + i) * 2 * 3.14159265 * 440 / 11025));
            s.WriteConverted(pcm.data(), block);
        }
        ASSERT_FALSE(s.converterFailed) << s.writeConverter.errorText;
        EXPECT_EQ(s.dataSize % 65, 0);
        EXPECT_EQ(s.dataSize, int32_t(kBuffers * block / 640 * 65));
    }
    Bytes after = ReadAll(path);
    uint32_t dataBytes = Le32(after, 56);
    EXPECT_EQ(after.size(), 60u + dataBytes);
    EXPECT_EQ(Le32(after, 48), dataBytes * 320 / 65);
    EXPECT_EQ(Le32(after, 4), after.size() - 8);
    {
        vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
        ASSERT_TRUE(s.valid);
        uint32_t total = 0;
        double energy = 0;
        for (;;) {
            uint8_t* p = nullptr;
            int32_t n = s.ReadConverted(p, block / 2);
            if (n == 0) break;
            auto* smp = reinterpret_cast<int16_t*>(p);
            for (int i = 0; i < n / 2; ++i) energy += std::abs(smp[i]);
            total += n;
        }
        EXPECT_FALSE(s.converterFailed);
        EXPECT_EQ(total, kBuffers * block);  // every sample came back
        EXPECT_GT(energy / (total / 2), 1000);  // and it is the tone, not silence
    }
}

TEST(UAFStream, GsmSizeFixGivesFactValue) {
    std::string path = Here("gsmfix.wav");
    ASSERT_TRUE(vl::WriteSoundHeader(path, 49, 11025));
    {
        vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite);
        ASSERT_TRUE(s.valid);
        s.Seek(60);
        Bytes d(650, 0);
        s.WriteAll(d.data(), 650);
        s.SizeFix(650);
        EXPECT_EQ(s.Position(), 710);
    }
    Bytes after = ReadAll(path);
    EXPECT_EQ(Le32(after, 48), 3200u);
    EXPECT_EQ(Le32(after, 56), 650u);
}

// A disk that fills during a take: each recorded block is written whole or
// the write fails, and then the file keeps every whole block of its format
// that landed, with the RIFF size, the data size and the fact value saying
// so, and opens again with exactly that sound. The room left (bytes the file
// may still grow by) runs around the block boundaries of PCM (2 bytes) and
// GSM 6.10 (65 bytes), with the reason the disk gives.
class FailingWrite : public ::testing::Test {
protected:
    void TearDown() override { vl::TFileStream::SetWriteRoomSeam(-1); }

    // Tone blocks of the recording, all of one size.
    static std::vector<int16_t> ToneBlock(int b, uint32_t bytes) {
        std::vector<int16_t> pcm(bytes / 2);
        for (size_t i = 0; i < pcm.size(); ++i)
            pcm[i] = static_cast<int16_t>(8000 * std::sin((b * pcm.size() + i) * 2 * 3.14159265 * 440 / 11025));
        return pcm;
    }
    // Records blocks into a fresh file of formatTag until a write fails (room
    // < 0: no seam, all blocks); returns the error of the failed write.
    static DWORD Record(const std::string& path, int formatTag, int64_t room, DWORD error, int blocks,
                        int32_t& dataSize, int64_t& position) {
        EXPECT_TRUE(vl::WriteSoundHeader(path, formatTag, 11025));
        FakeHost host;
        vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
        EXPECT_TRUE(s.valid);
        const uint32_t block = formatTag == 1 ? 8192 : s.BlockSize(8192);
        vl::TFileStream::SetWriteRoomSeam(room, error);
        DWORD failed = 0;
        for (int b = 0; b < blocks && !failed; ++b) {
            std::vector<int16_t> pcm = ToneBlock(b, block);
            try {
                s.WriteConverted(pcm.data(), block);
            } catch (const vl::EWriteError& e) {
                failed = e.error;
            }
        }
        vl::TFileStream::SetWriteRoomSeam(-1);
        dataSize = s.dataSize;
        position = s.Position();
        return failed;
    }
};

TEST_F(FailingWrite, TheFileKeepsTheWholeBlocksThatLanded) {
    struct Case {
        int tag;
        int64_t room;
        DWORD error;
    };
    const Case cases[] = {
        {1, 0, ERROR_DISK_FULL},        {1, 1, ERROR_DISK_FULL},       {1, 2, ERROR_HANDLE_DISK_FULL},
        {1, 8191, ERROR_DISK_FULL},     {1, 8192, ERROR_DISK_FULL},    {1, 8193, ERROR_WRITE_PROTECT},
        {1, 16385, ERROR_ACCESS_DENIED}, {49, 0, ERROR_DISK_FULL},     {49, 64, ERROR_DISK_FULL},
        {49, 65, ERROR_DISK_FULL},      {49, 66, ERROR_WRITE_FAULT},   {49, 129, ERROR_DISK_FULL},
        {49, 130, ERROR_DISK_FULL},     {49, 1000, ERROR_DISK_FULL},   {49, 1300, ERROR_DISK_FULL},
    };
    const int kBlocks = 6;
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.tag) + ", room " + std::to_string(c.room));
        const std::string whole = Here("whole.wav"), cut = Here("cut.wav");
        int32_t wholeData = 0, cutData = 0;
        int64_t pos = 0;
        ASSERT_EQ(Record(whole, c.tag, -1, 0, kBlocks, wholeData, pos), 0u);
        ASSERT_EQ(Record(cut, c.tag, c.room, c.error, kBlocks, cutData, pos), c.error);

        const Bytes all = ReadAll(whole), after = ReadAll(cut);
        const uint32_t start = c.tag == 1 ? 44 : 60, align = c.tag == 1 ? 2 : 65;
        const uint32_t expected = static_cast<uint32_t>(c.room) / align * align;
        ASSERT_LT(expected, uint32_t(wholeData));
        ASSERT_EQ(after.size(), start + expected);
        EXPECT_EQ(Le32(after, 4), after.size() - 8);
        EXPECT_EQ(Le32(after, start - 4), expected);
        if (c.tag == 49) {
            EXPECT_EQ(Le32(after, 48), expected * 320 / 65);
        }
        EXPECT_EQ(cutData, int32_t(expected));
        EXPECT_EQ(pos, int64_t(start + expected));
        // The sound that landed is the recording's, byte for byte.
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + 4, all.begin()));
        EXPECT_TRUE(std::equal(after.begin() + start, after.end(), all.begin() + start));

        // It opens with exactly that sound, every block of it readable.
        vl::TUAFStream again(cut, vl::TFileStream::fmOpenRead);
        ASSERT_TRUE(again.valid);
        EXPECT_EQ(again.dataSize, int32_t(expected));
        uint32_t pcm = 0;
        for (;;) {
            uint8_t* block = nullptr;
            const int32_t n = again.ReadConverted(block, 4096);
            if (n == 0) break;
            pcm += n;
        }
        EXPECT_FALSE(again.converterFailed);
        EXPECT_EQ(pcm, c.tag == 1 ? expected : expected / 65 * 640);
    }
}

// In an insert take the take file keeps its position and whole blocks; one
// that holds no whole block goes.
TEST_F(FailingWrite, TheTakeFileKeepsItsPositionAndWholeBlocks) {
    const std::string path = Here("ins.wav"), take = Here("ins.INT");
    struct Case {
        int64_t room;
        int64_t takeBytes;  // -1: no take file
    };
    const Case cases[] = {{0, -1}, {3, -1}, {4, -1}, {5, -1}, {6, 6}, {7, 6}, {8196, 8196}, {8197, 8196}};
    for (const Case& c : cases) {
        SCOPED_TRACE("room " + std::to_string(c.room));
        WriteAll(path, PcmFile(4000));
        DeleteFileA(take.c_str());
        FakeHost host;
        vl::TUAFStream s(path, vl::TFileStream::fmOpenReadWrite, &host);
        ASSERT_TRUE(s.valid);
        s.insertMode = true;
        s.Seek(44 + 1000);
        std::vector<int16_t> pcm = ToneBlock(0, 8192);
        vl::TFileStream::SetWriteRoomSeam(c.room, ERROR_DISK_FULL);
        DWORD failed = 0;
        for (int b = 0; b < 3 && !failed; ++b) {
            try {
                s.WriteConverted(pcm.data(), 8192);
            } catch (const vl::EWriteError& e) {
                failed = e.error;
            }
        }
        vl::TFileStream::SetWriteRoomSeam(-1);
        EXPECT_EQ(failed, DWORD(ERROR_DISK_FULL));
        EXPECT_EQ(s.dataSize, 4000);
        s.FreeInsertStream();
        if (c.takeBytes < 0) {
            EXPECT_FALSE(Exists(take));
            continue;
        }
        const Bytes t = ReadAll(take);
        ASSERT_EQ(int64_t(t.size()), c.takeBytes);
        EXPECT_EQ(Le32(t, 0), 44u + 1000);
        EXPECT_EQ(std::memcmp(&t[4], pcm.data(), t.size() - 4), 0);
    }
}

}  // namespace
