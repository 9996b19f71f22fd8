// The stream-length repair on clips built byte by byte: what the platform's
// writer gets wrong is put right, and anything else is left as it is.
#include "mediautil/video/AviRiff.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

using vl::avi::FourCC;
using vl::test::Bytes;
using vl::test::Le32;
using vl::test::Put32;

Bytes Chunk(const char* id, const Bytes& body) {
    Bytes b(id, id + 4);
    Put32(b, uint32_t(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
    return b;
}

Bytes List(const char* type, const std::vector<Bytes>& kids, const char* id = "LIST") {
    Bytes body(type, type + 4);
    for (const Bytes& k : kids) body.insert(body.end(), k.begin(), k.end());
    return Chunk(id, body);
}

Bytes Strh(const char* type, uint32_t scale, uint32_t rate, uint32_t length, uint32_t sampleSize) {
    Bytes b(type, type + 4);
    Put32(b, 0);  // handler
    Put32(b, 0);  // flags
    Put32(b, 0);  // priority, language
    Put32(b, 0);  // initial frames
    Put32(b, scale);
    Put32(b, rate);
    Put32(b, 0);  // start
    Put32(b, length);
    Put32(b, 0);  // suggested buffer
    Put32(b, 0);  // quality
    Put32(b, sampleSize);
    Put32(b, 0);
    Put32(b, 0);  // frame rectangle
    return Chunk("strh", b);
}

Bytes Data(const char* id, size_t n) { return Chunk(id, Bytes(n, 0x55)); }

struct Clip {
    uint32_t audioLength = 2;
    uint32_t audioSampleSize = 2;
    std::vector<Bytes> movie = {Data("00db", 96), Data("00db", 96), Data("01wb", 65536), Data("01wb", 14464)};
    size_t zeroTail = 20;
    Bytes Build() const {
        Bytes avih;
        for (int i = 0; i < 14; ++i) Put32(avih, i == 4 ? 2 : 0);
        Bytes hdrl = List("hdrl", {Chunk("avih", avih),
                                   List("strl", {Strh("vids", 1000, 1000, 2, 0), Chunk("strf", Bytes(40, 1))}),
                                   List("strl", {Strh("auds", audioSampleSize, 16000, audioLength, audioSampleSize),
                                                 Chunk("strf", Bytes(16, 2))})});
        Bytes movi = List("movi", movie);
        Bytes all = List("AVI ", {hdrl, Chunk("JUNK", Bytes(7, 0)), movi, Chunk("idx1", Bytes(64, 3))}, "RIFF");
        all.resize(all.size() + zeroTail, 0);
        return all;
    }
};

// Offset of the audio stream header's length in a built clip.
size_t AudioLengthAt(const Bytes& b) {
    for (size_t i = 0; i + 4 <= b.size(); ++i)
        if (Le32(b, i) == FourCC("strh") && Le32(b, i + 8) == FourCC("auds")) return i + 8 + 32;
    return 0;
}

TEST(AviRiff, RepairSetsAudioLengthFromTheDataAndCutsTheZeroTail) {
    struct Case {
        const char* name;
        Clip clip;
        uint32_t length;  // audio length afterwards
        bool cut;         // zero tail removed
    };
    Clip wine;  // as the platform writes it: chunk count as length, zeros behind
    Clip windows;
    windows.audioLength = 40000;
    windows.zeroTail = 0;
    Clip gsm;
    gsm.audioSampleSize = 65;
    gsm.audioLength = 1;
    gsm.movie = {Data("00db", 96), Data("01wb", 11180)};
    Clip vbr;  // one sample per chunk: the chunk count is right
    vbr.audioSampleSize = 0;
    Clip interleaved;  // records, an index chunk and a palette change
    interleaved.movie = {List("rec ", {Data("00db", 96), Data("01wb", 1001)}), Data("ix01", 32), Data("00pc", 8),
                         List("rec ", {Data("00db", 96), Data("01wb", 999)})};
    const Case cases[] = {
        {"wine", wine, 40000, true},       {"windows", windows, 40000, false}, {"gsm", gsm, 172, true},
        {"vbr", vbr, 2, true},             {"interleaved", interleaved, 1000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = c.clip.Build();
        size_t riffEnd = 8 + Le32(b, 4);
        std::string why;
        ASSERT_TRUE(vl::avi::RepairAviBytes(b, &why)) << why;
        EXPECT_EQ(Le32(b, AudioLengthAt(b)), c.length);
        EXPECT_EQ(b.size(), c.cut ? riffEnd : riffEnd + c.clip.zeroTail);
        Bytes again = b;  // a repaired clip needs nothing more
        ASSERT_TRUE(vl::avi::RepairAviBytes(again));
        EXPECT_EQ(again, b);
    }
}

TEST(AviRiff, InspectReportsStreamsAndFrames) {
    Bytes b = Clip{}.Build();
    vl::avi::TReadAt read = [&](uint64_t off, void* buf, size_t n) {
        if (off + n > b.size()) return false;
        memcpy(buf, b.data() + off, n);
        return true;
    };
    vl::avi::TAviLayout L = vl::avi::InspectAvi(read, b.size());
    ASSERT_TRUE(L.valid) << L.error;
    ASSERT_EQ(L.streams.size(), 2u);
    EXPECT_EQ(L.totalFrames, 2u);
    EXPECT_EQ(L.streams[0].fccType, FourCC("vids"));
    EXPECT_EQ(L.streams[0].chunks, 2u);
    EXPECT_EQ(L.streams[1].bytes, 80000u);
    EXPECT_EQ(L.streams[1].ExpectedLength(), 40000u);
    EXPECT_TRUE(L.zeroTail);
}

TEST(AviRiff, DamagedOrForeignFilesAreLeftAlone) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Clip overrun;  // a data chunk whose size runs past the movie list
    overrun.movie = {Data("01wb", 100)};
    Bytes o = overrun.Build();
    for (size_t i = 0; i + 8 <= o.size(); ++i)
        if (Le32(o, i) == FourCC("01wb")) o[i + 6] = 1;  // 100 + 64 KiB
    Clip unknown;  // data of a stream the header does not name
    unknown.movie = {Data("05wb", 10)};
    Bytes longRiff = Clip{}.Build();
    longRiff[4] += 100;  // claims more than the file holds
    const Case cases[] = {
        {"overrun", o},
        {"unknown stream", unknown.Build()},
        {"RIFF past the end", longRiff},
        {"wave file", List("WAVE", {Chunk("fmt ", Bytes(16, 0)), Data("data", 10)}, "RIFF")},
        {"empty", {}},
        {"no header", List("AVI ", {List("movi", {})}, "RIFF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = c.bytes;
        std::string why;
        EXPECT_FALSE(vl::avi::RepairAviBytes(b, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_EQ(b, c.bytes);
    }
    // Bytes behind the clip that are not all zero are someone's data: kept.
    Bytes tail = Clip{}.Build();
    tail.back() = 7;
    size_t n = tail.size();
    ASSERT_TRUE(vl::avi::RepairAviBytes(tail));
    EXPECT_EQ(tail.size(), n);
}

TEST(AviRiff, RepairOfAClosedFile) {
    Bytes b = Clip{}.Build();
    vl::test::WriteAll("wine.avi", b);
    ASSERT_TRUE(vl::avi::RepairAviFile("wine.avi"));
    Bytes got = vl::test::ReadAll("wine.avi");
    Bytes want = b;
    ASSERT_TRUE(vl::avi::RepairAviBytes(want));
    EXPECT_EQ(got, want);
    EXPECT_EQ(Le32(got, AudioLengthAt(got)), 40000u);
    DeleteFileA("wine.avi");
    EXPECT_FALSE(vl::avi::RepairAviFile("missing.avi"));
}

}  // namespace
