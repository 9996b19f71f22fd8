// VLWavCon.dll through its exports, with our fakes standing in for the outside
// codec libraries: headers, round trips through the platform's codecs (and
// our MS ADPCM encoder), header repair on a dictation, progress texts, and
// the failure paths that must leave no work file and no damaged target.
#include "mediautil/converter/fakes/FakeCodecFormat.h"
#include "mediautil/converter/uWavConvert.h"
#include "soundkernel/libshared/testing/Library.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TextCatcher.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace vl::test;
using vl::TSoundFileInfo;
constexpr double kPi = 3.14159265358979323846;

using ConvertWAVFn = int32_t(__stdcall*)(const char*, const char*, int32_t, int32_t, int32_t, HWND);
using PropertyFn = int32_t(__stdcall*)(const char*, TSoundFileInfo*);
using WriteFn = int32_t(__stdcall*)(const char*, const char*);
using RepairFn = int32_t(__stdcall*)(const char*, int32_t);
using CodecFn = int32_t(__stdcall*)(const char*, const char*, HWND);

// A copy of the library in a folder of its own, with or without the fakes
// beside it under the outside libraries' names; the copy's full path.
std::string CopyOfLibrary(bool withCodecs) {
    // The library loads its codecs from its own folder, so copying the fakes beside it under the
    // real names is what makes it find them; the "without" folder has only the library. Copies
    // overwrite files left from earlier runs.
    const std::string bin = vl::test::ExeFolder(), dir = Here(withCodecs ? "with" : "without");
    CreateDirectoryA(dir.c_str(), nullptr);
    CopyFileA((bin + "VLWavCon.dll").c_str(), (dir + "\\VLWavCon.dll").c_str(), FALSE);
    if (withCodecs) {
        CopyFileA((bin + "FakeVLSndCon.dll").c_str(), (dir + "\\VLSndCon.dll").c_str(), FALSE);
        CopyFileA((bin + "FakeConvWav16.dll").c_str(), (dir + "\\ConvWav16.dll").c_str(), FALSE);
    }
    return dir + "\\VLWavCon.dll";
}

// The exports of one loaded copy. Members initialize in declaration order, so dll must stay first:
// each Get runs against the already loaded library.
struct Lib {
    vl::test::TLibrary dll;
    ConvertWAVFn convert = dll.Get<ConvertWAVFn>("ConvertWAV");
    PropertyFn property = dll.Get<PropertyFn>("GetSoundProperty");
    WriteFn writeFile = dll.Get<WriteFn>("dllWriteFile");
    RepairFn repair = dll.Get<RepairFn>("RepairWavefileHeader");
    CodecFn vmo2wav = dll.Get<CodecFn>("ConvertVMO2WAV");
    CodecFn amr2wav = dll.Get<CodecFn>("ConvertAMR2WAV");
    CodecFn wav2amr = dll.Get<CodecFn>("ConvertWAV2AMR");

    explicit Lib(bool withCodecs) : dll(CopyOfLibrary(withCodecs)) {}
    // True only when all seven exports were found.
    bool Ok() const { return convert && property && writeFile && repair && vmo2wav && amr2wav && wav2amr; }
};

// Interleaved 16-bit tone: channel c carries 300 + 150c Hz plus a shared 1250 Hz, peaking below
// 8000 + 2500 = 10500.
std::vector<int16_t> Tone(size_t frames, int channels, int rate) {
    std::vector<int16_t> s(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = int16_t(8000 * std::sin(2 * kPi * (300 + 150 * c) * double(i) / rate) +
                                          2500 * std::sin(2 * kPi * 1250 * double(i) / rate));
    return s;
}

// Keeps the channels-then-rate order used in these tests; the shared helper takes the rate first.
Bytes PcmWave(const std::vector<int16_t>& samples, int channels, int rate) {
    return vl::test::PcmWave(vl::test::Samples16(samples), rate, channels);
}

// Data chunk of a WAVE file: start and size, by walking the chunks.
bool FindData(const Bytes& w, size_t& start, uint32_t& size) {
    // Starts past the 12-byte RIFF header and steps over each chunk's 8-byte header plus its
    // stated size; false when no data chunk lies inside the file.
    for (size_t at = 12; at + 8 <= w.size(); at += 8 + Le32(w, at + 4)) {
        if (std::memcmp(w.data() + at, "data", 4) == 0) {
            start = at + 8;
            size = Le32(w, at + 4);
            return true;
        }
    }
    return false;
}

std::vector<int16_t> Samples(const Bytes& w) {
    size_t start = 0;
    uint32_t size = 0;
    if (!FindData(w, start, size)) return {};
    // A data size larger than the file is cut to the bytes present, and an odd trailing byte is
    // dropped.
    size = uint32_t(std::min<size_t>(size, w.size() - start));
    std::vector<int16_t> s(size / 2);
    std::memcpy(s.data(), w.data() + start, s.size() * 2);
    return s;
}

double SnrDb(const std::vector<int16_t>& ref, const std::vector<int16_t>& got) {
    double sig = 0, noise = 0;
    // Compares only the common prefix, so padding at the end of a decoded file does not count as
    // noise.
    for (size_t i = 0; i < ref.size() && i < got.size(); ++i) {
        sig += double(ref[i]) * ref[i];
        noise += (double(ref[i]) - got[i]) * (double(ref[i]) - got[i]);
    }
    return 10 * std::log10(sig / std::max(noise, 1.0));
}

// Work files the library leaves behind.
int StrayWorkFiles(const std::string& folder = "") { return vl::test::CountFiles(folder + "~vl*.tmp"); }

class WavCon : public ::testing::Test {
protected:
    // One library copy serves the whole suite, loaded once, so work files left by one test can
    // show up in a later StrayWorkFiles check.
    static void SetUpTestSuite() { lib_ = new Lib(true); }
    static void TearDownTestSuite() {
        delete lib_;
        lib_ = nullptr;
    }
    // Fails each test up front when the copy or one of its exports is missing.
    void SetUp() override { ASSERT_TRUE(lib_ && lib_->Ok()) << "VLWavCon.dll or its exports missing"; }
    static Lib* lib_;
};
Lib* WavCon::lib_ = nullptr;

TEST(WavConHeader, BytesPerFormat) {
    // Expected header bytes per format: total size, average byte rate, block align and, for the
    // block codecs, samples per block. The byte rates are rate x align / spb rounded to nearest:
    // 11025 x 256 / 500 = 5644.8 gives 5645, and 44100 x 1024 / 2041 = 22125.6 gives 22126.
    struct Case { int tag, rate, bits, ch; size_t size; uint32_t avg; uint16_t align, spb; };
    const Case cases[] = {
        {1, 11025, 16, 1, 44, 22050, 2, 0},
        {1, 22050, 8, 2, 44, 44100, 2, 0},
        {49, 11025, 0, 1, 60, 2239, 65, 320},
        {49, 8000, 0, 1, 60, 1625, 65, 320},
        {2, 11025, 4, 1, 78, 5645, 256, 500},
        {2, 22050, 4, 2, 78, 22311, 1024, 1012},
        {17, 8000, 4, 1, 60, 4055, 256, 505},
        {17, 44100, 4, 1, 60, 22126, 1024, 2041},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tag << " " << c.rate);
        Bytes h = vl::MakeSoundHeader(vl::TSoundHeaderSpec{c.tag, c.rate, c.bits, c.ch});
        // 44 bytes for PCM, 60 for GSM and IMA ADPCM, 78 for MS ADPCM with its 32 bytes of
        // coefficient table.
        ASSERT_EQ(h.size(), c.size);
        EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
        EXPECT_EQ(Le32(h, 4), c.size - 8);
        EXPECT_EQ(Le16(h, 20), c.tag);
        EXPECT_EQ(Le32(h, 24), uint32_t(c.rate));
        EXPECT_EQ(Le32(h, 28), c.avg);
        EXPECT_EQ(Le16(h, 32), c.align);
        EXPECT_EQ(std::string(h.end() - 8, h.end() - 4), "data");
        // A fresh header describes no sound yet, so its data size, in the last four bytes, is 0.
        EXPECT_EQ(Le32(h, c.size - 4), 0u);
        if (c.spb) {
            // Samples per block sits at offset 38, just after the extra-bytes count at 36.
            EXPECT_EQ(Le16(h, 38), c.spb);
        }
    }
    Bytes ms = vl::MakeSoundHeader(vl::TSoundHeaderSpec{2, 8000, 4, 1});
    // Coefficient pairs as stored: first and second coefficient of each pair interleaved, after
    // the count of 7 at offset 40.
    const int16_t coef[] = {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
    EXPECT_EQ(Le16(ms, 40), 7);
    for (int i = 0; i < 14; ++i) EXPECT_EQ(int16_t(Le16(ms, 42 + 2 * i)), coef[i]);
    // Tag 85 has no header here, and the empty result is what callers test.
    EXPECT_TRUE(vl::MakeSoundHeader(vl::TSoundHeaderSpec{85, 8000, 0, 1}).empty());
}

TEST_F(WavCon, PcmToGsmWritesTheKernelHeaderAndFact) {
    WriteAll("tone.wav", PcmWave(Tone(11025, 1, 11025), 1, 11025));
    ASSERT_EQ(lib_->convert("tone.wav", "tone-gsm.wav", 49, 11025, 16, nullptr), 0);
    Bytes g = ReadAll("tone-gsm.wav");
    ASSERT_GE(g.size(), 60u);
    EXPECT_EQ(Le16(g, 20), 49);
    // 11025 x 65 / 320 = 2239.45, stored as 2239.
    EXPECT_EQ(Le32(g, 28), 2239u);
    const uint32_t data = Le32(g, 56);
    EXPECT_EQ(data % 65, 0u);
    EXPECT_EQ(data, g.size() - 60);
    // The sample count at offset 48 is the data size in whole 65-byte blocks times 320 samples;
    // the data size itself sits at offset 56, the last four of the 60 header bytes.
    EXPECT_EQ(Le32(g, 48), data * 320 / 65);
    EXPECT_EQ(Le32(g, 4), g.size() - 8);
    // Every sample arrived: 11025 samples need 35 GSM blocks (the last one filled with silence).
    EXPECT_EQ(data / 65, (11025u + 319) / 320);
}

// Format pairs x rates: there and back to PCM 16 bit keeps the sample count
// (to within the last block) and the sound (signal-to-noise floor per codec).
TEST_F(WavCon, RoundTripsKeepSamplesAndSound) {
    // The signal-to-noise floor per codec: GSM is lossy enough to need only 5 dB, the ADPCMs 18,
    // and PCM 16 bit 40.
    struct Case { int tag, channels; double floorDb; };
    const Case codecs[] = {{49, 1, 5.0}, {2, 1, 18.0}, {2, 2, 18.0}, {17, 1, 18.0}, {17, 2, 18.0}, {1, 1, 40.0}};
    for (const Case& c : codecs) {
        for (int rate : {8000, 11025, 22050}) {
            SCOPED_TRACE(testing::Message() << "tag " << c.tag << ", " << c.channels << " ch, " << rate << " Hz");
            // E.g. 8000 Hz gives 12017 frames, so the last block of each codec is always short and
            // gets padded.
            const size_t frames = size_t(rate) * 3 / 2 + 17;  // never a whole number of blocks
            auto tone = Tone(frames, c.channels, rate);
            WriteAll("rt-src.wav", PcmWave(tone, c.channels, rate));
            // Four bits are asked for every compressed target, 16 for PCM.
            ASSERT_EQ(lib_->convert("rt-src.wav", "rt-mid.wav", c.tag, rate, c.tag == 1 ? 16 : 4, nullptr), 0);
            TSoundFileInfo mid{};
            ASSERT_EQ(lib_->property("rt-mid.wav", &mid), 0);
            EXPECT_EQ(mid.FormatTag, c.tag);
            EXPECT_EQ(mid.SampleRate, rate);
            ASSERT_EQ(lib_->convert("rt-mid.wav", "rt-back.wav", 1, rate, 16, nullptr), 0);
            auto back = Samples(ReadAll("rt-back.wav"));
            // One block's padding may be added: 320 samples for GSM, none for PCM, and 2048 as an
            // upper bound for the ADPCM blocks at these rates.
            const size_t block = c.tag == 49 ? 320 : c.tag == 1 ? 1 : 2048;
            EXPECT_GE(back.size(), tone.size());
            EXPECT_LE(back.size(), tone.size() + block * c.channels);
            EXPECT_GT(SnrDb(tone, back), c.floorDb);
        }
    }
    // No work file from any of the 18 conversions may remain.
    EXPECT_EQ(StrayWorkFiles(), 0);
}

// Rate and size changes of PCM, and compressed to compressed through PCM.
TEST_F(WavCon, RateChangesAndChainedConversions) {
    auto tone = Tone(11025 * 2, 1, 11025);
    WriteAll("r11.wav", PcmWave(tone, 1, 11025));
    ASSERT_EQ(lib_->convert("r11.wav", "r8.wav", 1, 8000, 16, nullptr), 0);
    auto r8 = Samples(ReadAll("r8.wav"));
    // Two seconds at 11025 Hz become about 16000 samples at 8000 Hz, within 16.
    EXPECT_NEAR(double(r8.size()), 16000.0, 16.0);

    ASSERT_EQ(lib_->convert("r11.wav", "r22-8bit.wav", 1, 22050, 8, nullptr), 0);
    TSoundFileInfo i{};
    ASSERT_EQ(lib_->property("r22-8bit.wav", &i), 0);
    EXPECT_EQ(i.BitsPerSample, 8);
    EXPECT_EQ(i.SampleRate, 22050);
    EXPECT_NEAR(i.Duration, 2.0, 0.01);
    // 8-bit PCM reaches the GSM coder as 16 bit.
    ASSERT_EQ(lib_->convert("r22-8bit.wav", "g22.wav", 49, 22050, 0, nullptr), 0);
    ASSERT_EQ(lib_->property("g22.wav", &i), 0);
    EXPECT_EQ(i.FormatTag, 49);
    EXPECT_NEAR(i.Duration, 2.0, 0.05);

    // PCM 11025 -> GSM at 8000 (rate change first), GSM -> MS ADPCM, MS ADPCM -> PCM 11025.
    ASSERT_EQ(lib_->convert("r11.wav", "g8.wav", 49, 8000, 0, nullptr), 0);
    ASSERT_EQ(lib_->property("g8.wav", &i), 0);
    EXPECT_EQ(i.FormatTag, 49);
    EXPECT_EQ(i.SampleRate, 8000);
    EXPECT_NEAR(i.Duration, 2.0, 0.05);
    // GSM to MS ADPCM goes through PCM inside the library; each stage may add a padded block,
    // hence the wider duration tolerance.
    ASSERT_EQ(lib_->convert("g8.wav", "a8.wav", 2, 8000, 4, nullptr), 0);
    ASSERT_EQ(lib_->property("a8.wav", &i), 0);
    EXPECT_EQ(i.FormatTag, 2);
    EXPECT_NEAR(i.Duration, 2.0, 0.1);
    ASSERT_EQ(lib_->convert("a8.wav", "p11.wav", 1, 11025, 16, nullptr), 0);
    // Two seconds back at 11025 Hz, within 600 samples of padding from the chain.
    EXPECT_NEAR(double(Samples(ReadAll("p11.wav")).size()), 22050.0, 600.0);
    EXPECT_EQ(StrayWorkFiles(), 0);
}

// A dictation as the kernel leaves it: header sizes wrong, then the sound,
// an instruction part and the marker block.
Bytes Dictation(const std::vector<int16_t>& sound, const Bytes& part) {
    // The header's sizes describe the sound alone; the instruction part (a whole WAVE file) and an
    // 808-byte block starting with "MARKER  " follow it.
    Bytes d = PcmWave(sound, 1, 11025);
    d.insert(d.end(), part.begin(), part.end());
    Bytes markers(808, 0);
    std::memcpy(markers.data(), "MARKER  ", 8);
    markers[8] = 0x2A;
    d.insert(d.end(), markers.begin(), markers.end());
    return d;
}

TEST_F(WavCon, DictationWithInstructionPartAndMarkers) {
    auto sound = Tone(5000, 1, 11025);
    const Bytes part = PcmWave(Tone(700, 1, 11025), 1, 11025);
    Bytes d = Dictation(sound, part);
    WriteAll("dict.wav", d);

    // The conversion reads only the sound data.
    ASSERT_EQ(lib_->convert("dict.wav", "dict-8k.wav", 1, 11025, 8, nullptr), 0);
    // 8-bit output is one byte per sample after a 44-byte header, so anything beyond the sound
    // adds to the length and fails this check.
    EXPECT_EQ(ReadAll("dict-8k.wav").size(), 44 + sound.size());
    EXPECT_EQ(ReadAll("dict.wav"), d);  // the source is only read

    // Sizes broken as after a crash: data and RIFF size claim the whole file.
    Bytes broken = d;
    auto put32 = [&broken](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) broken[at + i] = uint8_t(v >> (8 * i)); };
    // Zeroes the RIFF size at offset 4 and the data size at offset 40.
    put32(4, 0);
    put32(40, 0);
    WriteAll("broken.wav", broken);
    ASSERT_EQ(lib_->repair("broken.wav", 0), 0);
    Bytes fixed = ReadAll("broken.wav");
    ASSERT_EQ(fixed.size(), d.size());
    // Repair measures the sound alone (2 bytes per sample), not the rest of the file, and the RIFF
    // size follows as 36 + data.
    EXPECT_EQ(Le32(fixed, 40), sound.size() * 2);
    EXPECT_EQ(Le32(fixed, 4), 36 + sound.size() * 2);
    // Only the header changes; the sound, the part and the markers stay byte for byte and the file
    // keeps its length.
    EXPECT_EQ(Bytes(fixed.begin() + 44, fixed.end()), Bytes(d.begin() + 44, d.end()));

    // Markers without an instruction part, and a plain file.
    Bytes noPart = Dictation(sound, {});
    WriteAll("nopart.wav", noPart);
    ASSERT_EQ(lib_->repair("nopart.wav", 0), 0);
    EXPECT_EQ(Le32(ReadAll("nopart.wav"), 40), sound.size() * 2);
    Bytes plain = PcmWave(sound, 1, 11025);
    // Clears the low two bytes of the data size, which for this short sound is the whole value.
    plain[40] = plain[41] = 0;
    WriteAll("plain.wav", plain);
    ASSERT_EQ(lib_->repair("plain.wav", 0), 0);
    EXPECT_EQ(Le32(ReadAll("plain.wav"), 40), sound.size() * 2);

    // Only PCM is repaired; a GSM file stays as it was.
    ASSERT_EQ(lib_->convert("dict.wav", "dict-gsm.wav", 49, 11025, 0, nullptr), 0);
    Bytes gsm = ReadAll("dict-gsm.wav");

    // A GSM dictation as the kernel records it, with its additions, in a
    // read-only file: decoding reads the sound data only.
    Bytes gsmDict = gsm;
    gsmDict.insert(gsmDict.end(), part.begin(), part.end());
    Bytes markers(808, 0);
    std::memcpy(markers.data(), "MARKER  ", 8);
    gsmDict.insert(gsmDict.end(), markers.begin(), markers.end());
    WriteAll("gsm-dict.wav", gsmDict);
    // Read-only, so the conversion must open the source for reading only.
    SetFileAttributesA("gsm-dict.wav", FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(lib_->convert("gsm-dict.wav", "gsm-dict-pcm.wav", 1, 11025, 16, nullptr), 0);
    ASSERT_EQ(lib_->convert("dict-gsm.wav", "gsm-pcm.wav", 1, 11025, 16, nullptr), 0);
    // The appended part and markers change nothing in the decoded output.
    EXPECT_EQ(ReadAll("gsm-dict-pcm.wav"), ReadAll("gsm-pcm.wav"));
    SetFileAttributesA("gsm-dict.wav", FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadAll("gsm-dict.wav"), gsmDict);
    // Repairing a GSM file returns 23 and leaves its bytes alone; 18 for a missing file and 17 for
    // one too short to be a sound file.
    EXPECT_EQ(lib_->repair("dict-gsm.wav", 0), 23);
    EXPECT_EQ(ReadAll("dict-gsm.wav"), gsm);
    EXPECT_EQ(lib_->repair("missing.wav", 0), 18);
    WriteAll("short.wav", Bytes(20, 1));
    EXPECT_EQ(lib_->repair("short.wav", 0), 17);
}

TEST_F(WavCon, GetSoundPropertyFillsTheKernelRecord) {
    WriteAll("prop.wav", PcmWave(Tone(22050, 2, 22050), 2, 22050));
    TSoundFileInfo i{};
    ASSERT_EQ(lib_->property("prop.wav", &i), 0);
    // BlockCount is whole blocks: one second of 22050 Hz stereo at 4 bytes a frame is 22050
    // blocks.
    EXPECT_EQ(i.BlockCount, 22050);
    EXPECT_EQ(i.FileSize, 44 + 22050 * 4);
    EXPECT_DOUBLE_EQ(i.Duration, 1.0);
    EXPECT_EQ(i.SampleRate, 22050);
    EXPECT_EQ(i.BitsPerSample, 16);
    EXPECT_EQ(i.Channels, 2);
    EXPECT_EQ(i.FormatTag, 1);
    EXPECT_EQ(i.BlockAlign, 4);
    // 18 for a missing file and 17 for one that is no sound file, the same codes the other exports
    // use.
    EXPECT_EQ(lib_->property("missing.wav", &i), 18);
    WriteAll("text.wav", Bytes(100, 'x'));
    EXPECT_EQ(lib_->property("text.wav", &i), 17);
}

// Percent texts rise, each distinct text arrives once, and the conversion
// ends with "-1" for its source.
TEST_F(WavCon, ProgressTextsInOrderWithoutRepeats) {
    // Its handle is handed over as the progress window, and Texts() keeps what arrived, in order.
    vl::test::TTextCatcher c;
    ASSERT_NE(c.Handle(), nullptr);
    // Thirty seconds of sound, so the conversion reports enough steps to check their order.
    WriteAll("prog.wav", PcmWave(Tone(11025 * 30, 1, 11025), 1, 11025));
    const std::string src = "prog.wav";
    ASSERT_EQ(lib_->convert(src.c_str(), "prog-8.wav", 1, 11025, 8, c.Handle()), 0);
    // Each text is "PROGRESS", a space, 0x01, the source path as given, 0x01, then the number.
    const std::string prefix = std::string("PROGRESS \x01") + src + "\x01";
    ASSERT_GE(c.Texts().size(), 3u);
    int last = -1;
    for (size_t k = 0; k < c.Texts().size(); ++k) {
        const std::string& t = c.Texts()[k];
        ASSERT_EQ(t.compare(0, prefix.size(), prefix), 0) << t;
        if (k > 0) {
            EXPECT_NE(t, c.Texts()[k - 1]);
        }
        int v = std::stoi(t.substr(prefix.size()));
        // The final text carries -1 and every earlier one a rising percent no greater than 100.
        if (k + 1 == c.Texts().size()) {
            EXPECT_EQ(v, -1);
        } else {
            EXPECT_GT(v, last);
            EXPECT_LE(v, 100);
            last = v;
        }
    }
    // The same conversion again starts afresh but never repeats the last text.
    const size_t before = c.Texts().size();
    ASSERT_EQ(lib_->convert(src.c_str(), "prog-8.wav", 1, 11025, 8, c.Handle()), 0);
    // The first text of the second run differs from the -1 that ended the first run.
    EXPECT_NE(c.Texts()[before], c.Texts()[before - 1]);
}

// Every refused or failed call leaves an existing target as it was, never
// touches the source, and leaves no work file behind.
TEST_F(WavCon, FailuresKeepTargetsAndRemoveWorkFiles) {
    // Content no conversion writes, so any change to a target shows.
    const Bytes precious(333, 0x5C);
    WriteAll("stereo.wav", PcmWave(Tone(4000, 2, 11025), 2, 11025));
    WriteAll("mono.wav", PcmWave(Tone(4000, 1, 11025), 1, 11025));
    WriteAll("empty.wav", PcmWave({}, 1, 11025));
    WriteAll("junk.wav", Bytes(200, 'j'));
    WriteAll("bad.amr", Bytes(50, 'a'));
    // The same file spelled in capitals with its full path: the target counts as the source
    // despite the different spelling, hence 19.
    const std::string fullMono = Here("MONO.WAV");

    // Each case names the file that must survive unchanged; an empty target means there is no file
    // to compare.
    struct Case { const char* what; int32_t expected; std::function<int32_t()> call; std::string target; };
    const std::vector<Case> cases = {
        {"missing source", 18, [] { return lib_->convert("nothing.wav", "t.wav", 1, 8000, 16, nullptr); }, "t.wav"},
        {"not a sound file", 17, [] { return lib_->convert("junk.wav", "t.wav", 1, 8000, 16, nullptr); }, "t.wav"},
        {"target is the source", 19, [&] { return lib_->convert("mono.wav", fullMono.c_str(), 1, 8000, 16, nullptr); }, fullMono},
        {"no sound data", 22, [] { return lib_->convert("empty.wav", "t.wav", 49, 11025, 0, nullptr); }, "t.wav"},
        {"stereo to GSM", 22, [] { return lib_->convert("stereo.wav", "t.wav", 49, 11025, 0, nullptr); }, "t.wav"},
        {"stereo to GSM at 8000", 22, [] { return lib_->convert("stereo.wav", "t.wav", 49, 8000, 0, nullptr); }, "t.wav"},
        {"unknown target format", 20, [] { return lib_->convert("mono.wav", "t.wav", 85, 11025, 0, nullptr); }, "t.wav"},
        {"AMR decoder fails", 22, [] { return lib_->amr2wav("bad.amr", "t.wav", nullptr); }, "t.wav"},
        {"VMO source missing", 18, [] { return lib_->vmo2wav("nothing.vmo", "t.wav", nullptr); }, "t.wav"},
        {"AMR onto itself", 19, [] { return lib_->amr2wav("bad.amr", "bad.amr", nullptr); }, "bad.amr"},
        {"WAV2AMR of junk", 17, [] { return lib_->wav2amr("junk.wav", "t.amr", nullptr); }, "t.amr"},
        {"WAV2AMR onto itself", 19, [] { return lib_->wav2amr("mono.wav", "mono.wav", nullptr); }, "mono.wav"},
        {"missing target folder", 19, [] { return lib_->convert("mono.wav", "nope\\t.wav", 1, 8000, 16, nullptr); }, ""},
    };
    const Bytes mono = ReadAll("mono.wav");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases whose target is their own source are not overwritten with the marker content,
        // which would destroy the source.
        const bool self = c.target == fullMono || c.target == "bad.amr" || c.target == "mono.wav";
        if (!c.target.empty() && !self) WriteAll(c.target, precious);
        const Bytes before = c.target.empty() ? Bytes() : ReadAll(c.target);
        EXPECT_EQ(c.call(), c.expected);
        if (!c.target.empty()) {
            EXPECT_EQ(ReadAll(c.target), before);
        }
        EXPECT_EQ(StrayWorkFiles(), 0);
    }
    // The source shared by several cases is still byte for byte what it was.
    EXPECT_EQ(ReadAll("mono.wav"), mono);
}

// A format field out of its range makes a file that is no readable sound
// file: 17 from every export that reads it, before any codec sees a field;
// the file and an existing target stay as they were.
TEST_F(WavCon, BadFormatFieldsAreNoSoundFile) {
    // The header each broken file starts from; the offsets below match the WAVEFORMATEX fields
    // counted from the start of the format chunk's body, and size_t(-4) reaches the chunk's size
    // field before it.
    const vl::TSoundHeaderSpec pcm{1, 11025, 16, 1}, ms{2, 11025, 4, 1}, ima{17, 11025, 4, 1}, gsm{49, 11025, 0, 1};
    const Bytes tone = vl::test::Samples16(Tone(4000, 1, 11025));
    // Eight 256-byte blocks of filler, enough data for the ADPCM cases to look complete.
    const Bytes blocks(256 * 8, 0x37);
    struct Case { const char* what; Bytes file; };
    const Case cases[] = {
        {"MS ADPCM 0 samples per block", WithFormatField(ms, 18, 0, false, blocks)},
        {"MS ADPCM 0 channels", WithFormatField(ms, 2, 0, false, blocks)},
        {"MS ADPCM block align 0", WithFormatField(ms, 12, 0, false, blocks)},
        {"IMA ADPCM 0 samples per block", WithFormatField(ima, 18, 0, false, blocks)},
        {"GSM 6.10 rate 0", WithFormatField(gsm, 4, 0, true, Bytes(650, 0))},
        {"PCM 0 channels", WithFormatField(pcm, 2, 0, false, tone)},
        {"PCM rate 0", WithFormatField(pcm, 4, 0, true, tone)},
        {"PCM rate 0x80000000", WithFormatField(pcm, 4, 0x80000000u, true, tone)},
        {"PCM byte rate 0", WithFormatField(pcm, 8, 0, true, tone)},
        {"PCM block align 0", WithFormatField(pcm, 12, 0, false, tone)},
        {"PCM 0 bits", WithFormatField(pcm, 14, 0, false, tone)},
        {"PCM format chunk of 12 bytes", WithFormatField(pcm, size_t(-4), 12, true, tone)},
    };
    const Bytes precious(333, 0x5C);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll("badfield.wav", c.file);
        WriteAll("badfield-out.wav", precious);
        for (int tag : {1, 49, 2, 17}) {
            // Every target tag gives 17: the source is refused before the target format is looked
            // at.
            EXPECT_EQ(lib_->convert("badfield.wav", "badfield-out.wav", tag, 11025, 16, nullptr), 17) << tag;
        }
        TSoundFileInfo info{};
        EXPECT_EQ(lib_->property("badfield.wav", &info), 17);
        EXPECT_EQ(lib_->repair("badfield.wav", 0), 17);
        EXPECT_EQ(lib_->wav2amr("badfield.wav", "badfield-out.wav", nullptr), 17);
        EXPECT_EQ(ReadAll("badfield.wav"), c.file);
        EXPECT_EQ(ReadAll("badfield-out.wav"), precious);
        EXPECT_EQ(StrayWorkFiles(), 0);
    }
    // Target formats out of range are refused the same way, before a codec sees them.
    WriteAll("goodsrc.wav", PcmWave(Tone(4000, 1, 11025), 1, 11025));
    struct Target { const char* what; int tag, rate, bits; int32_t result; };
    // Out-of-range targets give 20 for PCM and 22 for the compressed codecs, and no work file or
    // target change either way.
    const Target targets[] = {
        {"PCM rate 0", 1, 0, 16, 20},
        {"PCM rate 0x80000000", 1, int(0x80000000u), 16, 20},
        {"PCM 12 bits", 1, 11025, 12, 20},
        {"GSM 6.10 rate 0", 49, 0, 0, 22},
        {"MS ADPCM rate 0", 2, 0, 4, 22},
        {"IMA ADPCM rate 0x80000000", 17, int(0x80000000u), 4, 22},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.what);
        WriteAll("badfield-out.wav", precious);
        EXPECT_EQ(lib_->convert("goodsrc.wav", "badfield-out.wav", t.tag, t.rate, t.bits, nullptr), t.result);
        EXPECT_EQ(ReadAll("badfield-out.wav"), precious);
        EXPECT_EQ(StrayWorkFiles(), 0);
    }
}

// A data chunk that says 0 bytes (left so by writers that stream) holds the
// sound after it, as the kernel reads it: properties count it and a
// conversion carries every sample.
TEST_F(WavCon, ADataSizeOfZeroHoldsTheSoundAfterIt) {
    const auto tone = Tone(2000, 1, 11025);
    const Bytes sound = vl::test::Samples16(tone);
    // A fresh header's data size is 0, and the sound is appended after it unchanged.
    Bytes streamed = vl::MakeSoundHeader(vl::TSoundHeaderSpec{1, 11025, 16, 1});
    streamed.insert(streamed.end(), sound.begin(), sound.end());
    WriteAll("streamed.wav", streamed);
    TSoundFileInfo info{};
    ASSERT_EQ(lib_->property("streamed.wav", &info), 0);
    // 2000 samples of 16-bit mono are 4000 bytes at 22050 bytes a second, about 0.18 s.
    EXPECT_DOUBLE_EQ(info.Duration, 4000 / 22050.0);
    EXPECT_EQ(info.BlockCount, 2000);
    ASSERT_EQ(lib_->convert("streamed.wav", "streamed-copy.wav", 1, 11025, 16, nullptr), 0);
    // PCM to the same PCM format, so every sample comes back identical.
    EXPECT_EQ(Samples(ReadAll("streamed-copy.wav")), tone);
    EXPECT_EQ(ReadAll("streamed.wav"), streamed);
}

TEST_F(WavCon, AmrAndVmoThroughTheCodecLibrary) {
    // Fake AMR: 8000 Hz 16-bit mono after a magic line.
    auto pcm8k = Tone(8000, 1, 8000);
    // One second of 8000 Hz mono behind the fake AMR magic.
    Bytes amr(kFakeAmrMagic, kFakeAmrMagic + kFakeMagicBytes);
    const auto* p = reinterpret_cast<const uint8_t*>(pcm8k.data());
    amr.insert(amr.end(), p, p + pcm8k.size() * 2);
    WriteAll("in.amr", amr);
    Bytes vmo = amr;
    // The VMO file is the same bytes with the other magic.
    std::memcpy(vmo.data(), kFakeVmoMagic, kFakeMagicBytes);
    WriteAll("in.vmo", vmo);

    for (const char* src : {"in.amr", "in.vmo"}) {
        SCOPED_TRACE(src);
        CodecFn fn = std::string(src) == "in.amr" ? lib_->amr2wav : lib_->vmo2wav;
        ASSERT_EQ(fn(src, "decoded.wav", nullptr), 0);
        TSoundFileInfo i{};
        ASSERT_EQ(lib_->property("decoded.wav", &i), 0);
        EXPECT_EQ(i.FormatTag, 1);
        // Decoded sound ends as 11025 Hz 16-bit PCM although the fake codec delivers 8000 Hz,
        // keeping its one-second length.
        EXPECT_EQ(i.SampleRate, 11025);
        EXPECT_EQ(i.BitsPerSample, 16);
        EXPECT_NEAR(i.Duration, 1.0, 0.01);
    }

    // WAVE to AMR: the codec gets PCM 8000 Hz 16 bit.
    WriteAll("talk.wav", PcmWave(Tone(22050, 1, 22050), 1, 22050));
    ASSERT_EQ(lib_->wav2amr("talk.wav", "talk.amr", nullptr), 0);
    Bytes out = ReadAll("talk.amr");
    ASSERT_GT(out.size(), size_t(kFakeMagicBytes));
    EXPECT_EQ(std::memcmp(out.data(), kFakeAmrMagic, kFakeMagicBytes), 0);
    // One second at 22050 Hz reaches the codec as about 8000 samples of 8000 Hz PCM.
    EXPECT_NEAR(double(out.size() - kFakeMagicBytes) / 2, 8000.0, 16.0);
    // PCM 8000 Hz 16 bit goes to the codec as it is.
    WriteAll("talk8.wav", PcmWave(pcm8k, 1, 8000));
    ASSERT_EQ(lib_->wav2amr("talk8.wav", "talk8.amr", nullptr), 0);
    // An 8000 Hz 16-bit source is passed through, so the output equals the fake AMR built above
    // byte for byte.
    EXPECT_EQ(ReadAll("talk8.amr"), amr);

    EXPECT_EQ(lib_->writeFile("written.txt", "hello"), 0);
    EXPECT_EQ(ReadAll("written.txt"), (Bytes{'h', 'e', 'l', 'l', 'o'}));
    // The fake returns 3 for an empty path, and the library passes that code through.
    EXPECT_EQ(lib_->writeFile("", "x"), 3);
    EXPECT_EQ(StrayWorkFiles(), 0);
}

// Without the outside libraries the library still loads; what needs them fails.
TEST(WavConAlone, WithoutCodecLibraries) {
    WriteAll("alone.amr", Bytes(kFakeAmrMagic, kFakeAmrMagic + kFakeMagicBytes));
    WriteAll("alone.wav", PcmWave(Tone(8000, 1, 8000), 1, 8000));
    // A separate copy in the "without" folder, with no codec libraries beside it.
    Lib lib(false);
    ASSERT_TRUE(lib.Ok());
    // 1 when ConvWav16.dll is absent and 22 for the codec conversions, and neither leaves an
    // output file.
    EXPECT_EQ(lib.writeFile("x.txt", "x"), 1);
    EXPECT_EQ(lib.amr2wav("alone.amr", "alone-out.wav", nullptr), 22);
    EXPECT_EQ(lib.wav2amr("alone.wav", "alone-out.amr", nullptr), 22);
    EXPECT_FALSE(Exists("alone-out.wav"));
    EXPECT_FALSE(Exists("alone-out.amr"));
    // GSM needs only the platform's codecs, so it still works.
    EXPECT_EQ(lib.convert("alone.wav", "alone-gsm.wav", 49, 8000, 0, nullptr), 0);
    EXPECT_EQ(StrayWorkFiles(), 0);
}

}  // namespace
