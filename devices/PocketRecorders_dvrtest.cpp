// The pocket recorders through VLDevice.dll's exports, against the fake
// vendor libraries that lie beside this program under the real names: the
// device library binds them by name when it is loaded, and the test scripts
// the recorder behind them (folders, files, failures, an unplug).
#include "devices/DssVendorApi.h"
#include "devices/testing/DeviceExports.h"
#include "devices/testing/TestHost.h"
#include "soundkernel/libshared/testing/Library.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using vl::test::Bytes;
using vl::test::CountFiles;
using vl::test::CurrentTestName;
using vl::test::Exists;
using vl::test::FreshFolder;
using vl::test::Here;
using vl::test::ReadAll;
using vl::test::WriteAll;
using Texts = std::vector<std::string>;

using namespace vl::dev::testing;  // the exports' types and helpers

// One fake vendor library as the device library loaded it.
class TFake {
public:
    explicit TFake(const char* name) : module_(GetModuleHandleA(name)) {}
    bool Loaded() const { return module_ != nullptr; }
    void Reset() { Fn<void(WINAPI*)()>("FakeReset")(); }
    void AddFile(int folder, const char* name, int size, const char* fields = "") {
        Fn<void(WINAPI*)(int32_t, const char*, int32_t, const char*)>("FakeAddFile")(folder, name, size, fields);
    }
    void FolderNames(const char* text) { Fn<void(WINAPI*)(const char*)>("FakeFolderNames")(text); }
    void Answer(const char* fn, int answer) { Fn<void(WINAPI*)(const char*, int32_t)>("FakeAnswer")(fn, answer); }
    void UnplugAfter(int blocks) { Fn<void(WINAPI*)(int32_t)>("FakeUnplugAfter")(blocks); }
    void BytesPerRead(int bytes) { Fn<void(WINAPI*)(int32_t)>("FakeBytesPerRead")(bytes); }
    int Calls(const char* fn) { return Fn<int32_t(WINAPI*)(const char*)>("FakeCalls")(fn); }
    int FileCount(int folder) { return Fn<int32_t(WINAPI*)(int32_t)>("FakeFileCount")(folder); }
    HWND PortWindow() { return Fn<HWND(WINAPI*)()>("FakePortWindow")(); }
    void Key(int key) { Fn<BOOL(WINAPI*)(int32_t)>("FakeKey")(key); }

private:
    template <class F>
    F Fn(const char* name) {
        return reinterpret_cast<F>(GetProcAddress(module_, name));
    }
    HMODULE module_;
};

// A window titled "Device Detector" that counts the device library's greeting.
class TDetectorWindow {
public:
    TDetectorWindow() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VLTestDetector";
        RegisterClassA(&wc);
        wnd_ = CreateWindowA("VLTestDetector", "Device Detector", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                             wc.hInstance, nullptr);
        greetings = 0;
    }
    ~TDetectorWindow() { DestroyWindow(wnd_); }
    static inline int greetings = 0;

private:
    static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg == 9504 && wp == 0 && lp == 0) ++greetings;
        return DefWindowProcA(w, msg, wp, lp);
    }
    HWND wnd_;
};

class PocketRecorders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(lib.Handle(), nullptr);
        for (TFake* f : {&dsx, &dss1, &vvr, &core, &adpcm}) {
            *f = TFake(names[f - &dsx]);
            ASSERT_TRUE(f->Loaded()) << names[f - &dsx];
            f->Reset();
        }
        lib.Get<WndFn>("SetMessageWindowHWND")(host.Handle());
        folder = FreshFolder(CurrentTestName()) + "\\";
        // A temporary folder of the test's own, to see work files left there.
        temp = FreshFolder(CurrentTestName() + "\\temp") + "\\";
        SetEnvironmentVariableA("TMP", temp.c_str());
        SetEnvironmentVariableA("TEMP", temp.c_str());
    }
    void TearDown() override { lib.Get<WndFn>("SetMessageWindowHWND")(nullptr); }

    // The list text of a family, or the failure code as text.
    int32_t List(int32_t family, std::string& text) {
        return ListOf(lib.Get<ListFn>("GetFolderAndFileListDVREx"), family, host.Handle(), text);
    }
    int32_t Download(int32_t family, const std::string& target, int folderNo, int file) {
        return lib.Get<GetWavFn>("GetWAVFileFromDVREx")(family, target.c_str(), folderNo, file);
    }
    int32_t Delete(int32_t family, int folderNo, int file) {
        return lib.Get<DeleteFn>("DeleteFileFromDVREx")(family, folderNo, file);
    }
    // Files in the test's folder (the temporary folder not counted) and in
    // the temporary folder.
    int FilesHere() { return CountFiles(folder + "*.*") - 3; }
    int TempFiles() { return CountFiles(temp + "*.*") - 2; }

    THostWindow host;
    vl::test::TLibrary lib{"VLDevice.dll"};
    static constexpr const char* names[] = {"DSXUSB.DLL", "DSSUSB1.DLL", "VVRUSB.DLL", "DSSCORE.DLL", "sadpcm.dll"};
    TFake dsx{nullptr}, dss1{nullptr}, vvr{nullptr}, core{nullptr}, adpcm{nullptr};
    std::string folder, temp;
};

// The bytes the fake recorder holds for its file n (families 0 and 1: in the
// order the script added files; family 2: its file number), padded to whole
// transfer blocks.
Bytes RecordingBytes(int n, uint32_t size) {
    Bytes b((size + 511) / 512 * 512, 0);
    for (uint32_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + n * 13);
    return b;
}

// What the fake decoder makes of a DSS file: one 528-byte block per
// 512-byte block, the first one not written.
Bytes DecodedBytes(const Bytes& dss) {
    Bytes out;
    for (size_t f = 1; f < dss.size() / 512; ++f)
        for (int i = 0; i < 264; ++i) {
            const int16_t v = static_cast<int16_t>((dss[f * 512 + i] - 128) * 64);
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    return out;
}

TEST(PocketRecorderLoading, EachImportModuleGreetsTheDeviceDetector) {
    TDetectorWindow detector;
    vl::test::TLibrary lib("VLDevice.dll");
    ASSERT_NE(lib.Handle(), nullptr);
    EXPECT_EQ(TDetectorWindow::greetings, 3);
    for (const char* name : {"DSSCORE.DLL", "sadpcm.dll", "VVRUSB.DLL", "DSXUSB.DLL", "DSSUSB1.DLL"})
        EXPECT_NE(GetModuleHandleA(name), nullptr) << name;
}

TEST_F(PocketRecorders, Family0ListsFoldersWithFilesInOrder) {
    const char* author = "HANS MEIER|260314|101530|000132";
    dsx.AddFile(2, "DS300001.DSS", 1024, author);
    dsx.AddFile(2, "DS300002.DSS", -1);  // the library cannot read this entry
    dsx.AddFile(2, "DS300003.DSS", 512, "EVA|260315|080000|001000");
    dsx.AddFile(5, "DS300004.DSS", 512, "X|991231|235959|000001");
    std::string text;
    ASSERT_EQ(List(0, text), 0);
    EXPECT_EQ(text,
              "FOLDER_B\r\n"
              "DS300001.DSS\t14.03.26 10:15:30\t00:01:32\tHANS MEIER\t2,1\r\n"
              "DS300003.DSS\t15.03.26 08:00:00\t00:10:00\tEVA\t2,3\r\n"
              "\r\n"
              "FOLDER_E\r\n"
              "DS300004.DSS\t31.12.99 23:59:59\t00:00:01\tX\t5,1\r\n"
              "\r\n");
    EXPECT_EQ(dsx.Calls("DSXSetCOMPower"), 1);
    EXPECT_EQ(dsx.Calls("DSXCloseUSBPort"), 0);
    // Family 0 gives its port the host window.
    EXPECT_EQ(dsx.PortWindow(), host.Handle());
}

TEST_F(PocketRecorders, Family1HasThreeFoldersAndTheCallersWindow) {
    dss1.FolderNames("DICT_A  DICT_B  DICT_C  DICT_D  ");
    dss1.AddFile(1, "A.DSS", 512, "ME|260101|000000|000005");
    dss1.AddFile(4, "B.DSS", 512, "ME|260101|000000|000005");  // no fourth folder in family 1
    THostWindow other;
    BSTR slot = nullptr;
    ASSERT_EQ(lib.Get<ListFn>("GetFolderAndFileListDVREx")(1, other.Handle(), &slot), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(slot), SysStringByteLen(slot)),
              "DICT_A  \r\nA.DSS\t01.01.26 00:00:00\t00:00:05\tME\t1,1\r\n\r\n");
    SysFreeString(slot);
    EXPECT_EQ(dss1.PortWindow(), other.Handle());
}

TEST_F(PocketRecorders, Family2NamesItsFilesByNumber) {
    vvr.AddFile(1, "", 512, "7,6,3,14,10,5,9");
    vvr.AddFile(2, "", 512, "1234,9,12,31,23,59,58");
    vvr.AddFile(2, "", 512, "12,0,1,2,3,4,5");
    std::string text;
    ASSERT_EQ(List(2, text), 0);
    EXPECT_EQ(text,
              "A\r\nDW_A0007\t14.03.2006  10:05:09\t1,1\r\n\r\n"
              "B\r\nDW_B1234\t31.12.2009  23:59:58\t2,1\r\nDW_B0012\t02.01.2000  03:04:05\t2,2\r\n\r\n");
}

TEST_F(PocketRecorders, ListFailures) {
    struct Case {
        int family;
        TFake* fake;
        const char* function;
        int answer;
        int32_t result;
    } cases[] = {
        {0, &dsx, "DSXGetDeviceInfo", 0, 1},
        {0, &dsx, "DSXGetFolderName", 5, 2},
        {1, &dss1, "GetDeviceInfo", 3, 1},
        {1, &dss1, "GetFolderInfo", 0, 2},
        {2, &vvr, "VVRGetDeviceInfo", 0, 1},
    };
    for (const Case& c : cases) {
        c.fake->Reset();
        c.fake->Answer(c.function, c.answer);
        std::string text = "unchanged";
        EXPECT_EQ(List(c.family, text), c.result) << c.function;
        EXPECT_EQ(text, "") << c.function;
    }
    // A failed power-up closes the port and the list goes on.
    dsx.Reset();
    dsx.Answer("DSXSetCOMPower", 0);
    std::string text;
    EXPECT_EQ(List(0, text), 0);
    EXPECT_EQ(dsx.Calls("DSXCloseUSBPort"), 1);
    // No slot for the text is a failure; families 4 and 5 are unknown, 999 is nothing.
    EXPECT_EQ(lib.Get<ListFn>("GetFolderAndFileListDVREx")(0, host.Handle(), nullptr), 3);
    EXPECT_EQ(List(4, text), -1);
    EXPECT_EQ(List(999, text), 0);
}

TEST_F(PocketRecorders, Family0DownloadDecodesAndKeepsTheDssFile) {
    dsx.AddFile(1, "DS300001.DSS", 1300, "ME|260101|000000|000005");
    const std::string target = folder + "Brief.wav";
    EXPECT_EQ(Download(0, target, 1, 1), 0);
    const Bytes dss = RecordingBytes(1, 1300);
    EXPECT_EQ(ReadAll(folder + "Brief.DSS"), dss);
    EXPECT_EQ(ReadAll(target), vl::test::PcmWave(DecodedBytes(dss)));
    EXPECT_EQ(host.Texts(), (Texts{Progress(target, "39"), Progress(target, "79"), Progress(target, "100"),
                                   Progress(target, "-1"), Progress(target, "-1")}));
    EXPECT_EQ(FilesHere(), 2);  // no work file left
    // Downloading leaves the recording on the device.
    EXPECT_EQ(dsx.FileCount(1), 1);
}

TEST_F(PocketRecorders, Family1DownloadThroughItsOwnLibrary) {
    dss1.AddFile(3, "X.DSS", 2048, "ME|260101|000000|000005");
    const std::string target = folder + "x.wav";
    EXPECT_EQ(Download(1, target, 3, 1), 0);
    EXPECT_EQ(ReadAll(folder + "x.DSS"), RecordingBytes(1, 2048));
    EXPECT_EQ(ReadAll(target).size(), 44u + 3 * 528);
    EXPECT_EQ(dss1.Calls("ReadDS1File"), 4);
}

// Whatever goes wrong, no partial file is left and nothing that was there is touched.
TEST_F(PocketRecorders, BrokenDownloadsLeaveNoFile) {
    struct Case {
        const char* what;
        int family;
        TFake* fake;
        const char* function;  // forced to fail, or nullptr
        int unplugAfter;       // blocks before the recorder goes, or -1
        int file;
        int32_t result;
    } cases[] = {
        {"family 0 unplugged after 2 blocks", 0, &dsx, nullptr, 2, 1, 3},
        {"family 1 unplugged at once", 1, &dss1, nullptr, 0, 1, 3},
        {"family 2 unplugged after 1 block", 2, &vvr, nullptr, 1, 1, 3},
        {"family 0 no such file", 0, &dsx, nullptr, -1, 9, 1},
        {"family 2 open refused", 2, &vvr, "VVROpenFile", -1, 1, 1},
        {"family 0 decoder refuses", 0, &dsx, nullptr, -1, 1, 1},
        {"family 2 conversion fails", 2, &vvr, nullptr, -1, 1, 7},
    };
    for (const Case& c : cases) {
        c.fake->Reset();
        core.Reset();
        adpcm.Reset();
        c.fake->AddFile(1, "F.DSS", 5 * 512, c.family == 2 ? "1,6,1,1,0,0,0" : "A|260101|000000|000001");
        if (c.function) c.fake->Answer(c.function, 0);
        if (c.unplugAfter >= 0) c.fake->UnplugAfter(c.unplugAfter);
        if (std::string(c.what).find("decoder") != std::string::npos) core.Answer("DSSActiveFile", 1);
        if (std::string(c.what).find("conversion") != std::string::npos) adpcm.Answer("convpcm", 7);
        host.Clear();
        const std::string target = folder + "t.wav";
        EXPECT_EQ(Download(c.family, target, 1, c.file), c.result) << c.what;
        EXPECT_FALSE(Exists(target)) << c.what;
        EXPECT_EQ(FilesHere(), c.result == 1 && c.fake == &dsx && c.file == 1 ? 1 : 0) << c.what;  // a kept DSS file
        EXPECT_EQ(TempFiles(), 0) << c.what;
        ASSERT_FALSE(host.Texts().empty()) << c.what;
        EXPECT_EQ(host.Texts().back(), Progress(target, "-1")) << c.what;
        DeleteFileA((folder + "t.DSS").c_str());
    }
}

// A library that does not keep to the size it reported: it counts past it,
// stops counting, or counts too little ever to get there. The download reads
// no more blocks than that size needs, gives up on a stall, and leaves no file.
TEST_F(PocketRecorders, DownloadsOfAMiscountingLibraryEnd) {
    struct Case {
        const char* what;
        int family;
        TFake* fake;
        const char* read;
        int size;
        int bytesPerRead;
        int maxReads;
    } cases[] = {
        {"family 0 counts past the end", 0, &dsx, "DSXReadFile", 5 * 512 + 100, 1024, 3},
        {"family 1 counts too little", 1, &dss1, "ReadDS1File", 5 * 512 + 100, 100, 6},
        {"family 2 counts past the end", 2, &vvr, "VVRReadFile", 5 * 512, 700, 4},
        {"family 0 stops counting", 0, &dsx, "DSXReadFile", 1000 * 512, 0, 8},
        {"family 2 stops counting", 2, &vvr, "VVRReadFile", 1000 * 512, 0, 8},
    };
    for (const Case& c : cases) {
        c.fake->Reset();
        core.Reset();
        adpcm.Reset();
        c.fake->AddFile(1, "F.DSS", c.size, c.family == 2 ? "1,6,1,1,0,0,0" : "A|260101|000000|000001");
        c.fake->BytesPerRead(c.bytesPerRead);
        host.Clear();
        const std::string target = folder + "t.wav";
        EXPECT_EQ(Download(c.family, target, 1, 1), 3) << c.what;
        EXPECT_LE(c.fake->Calls(c.read), c.maxReads) << c.what;
        EXPECT_FALSE(Exists(target)) << c.what;
        EXPECT_EQ(FilesHere(), 0) << c.what;
        EXPECT_EQ(TempFiles(), 0) << c.what;
        ASSERT_FALSE(host.Texts().empty()) << c.what;
        EXPECT_EQ(host.Texts().back(), Progress(target, "-1")) << c.what;
    }
}

TEST_F(PocketRecorders, ExistingFilesAreNeverReplaced) {
    dsx.AddFile(1, "F.DSS", 1024, "A|260101|000000|000001");
    vvr.AddFile(1, "", 1024, "1,6,1,1,0,0,0");
    const Bytes mine = {'m', 'i', 'n', 'e'};
    const std::string target = folder + "t.wav";
    WriteAll(target, mine);
    EXPECT_EQ(Download(0, target, 1, 1), 2);
    EXPECT_EQ(Download(2, target, 1, 1), 2);
    EXPECT_EQ(ReadAll(target), mine);
    EXPECT_EQ(dsx.Calls("DSXOpenFile"), 0);
    EXPECT_EQ(host.Texts(), (Texts{Progress(target, "-1"), Progress(target, "-1")}));
    // A DSS file of the target's name stays as it is; the WAV file is made all the same.
    DeleteFileA(target.c_str());
    WriteAll(folder + "t.DSS", mine);
    EXPECT_EQ(Download(0, target, 1, 1), 0);
    EXPECT_EQ(ReadAll(folder + "t.DSS"), mine);
    EXPECT_EQ(ReadAll(target).size(), 44u + 528);
    EXPECT_EQ(FilesHere(), 2);
}

TEST_F(PocketRecorders, Family2DownloadWrapsTheConvertedBlocksInAnImaAdpcmFile) {
    DeleteFileA(Here("sox_family2.wav").c_str());
    vvr.AddFile(2, "", 3 * 512, "5,6,1,1,0,0,0");
    const std::string target = folder + "voice.wav";
    EXPECT_EQ(Download(2, target, 2, 1), 0);
    const Bytes wav = ReadAll(target);
    ASSERT_EQ(wav.size(), 60u + 3 * 512);
    auto u32 = [&](size_t at) { return vl::test::Le32(wav, at); };
    auto u16 = [&](size_t at) { return vl::test::Le16(wav, at); };
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(u32(4), wav.size() - 8);
    EXPECT_EQ(u16(20), 17);
    EXPECT_EQ(u16(22), 1);
    EXPECT_EQ(u32(24), 11025u);
    EXPECT_EQ(u32(28), 5589u);
    EXPECT_EQ(u16(32), 256);
    EXPECT_EQ(u16(34), 4);
    EXPECT_EQ(u16(36), 2);
    EXPECT_EQ(u16(38), 505);
    EXPECT_EQ(std::string(wav.begin() + 40, wav.begin() + 44), "fact");
    EXPECT_EQ(u32(48), 3u * 512 * 505 / 256);
    EXPECT_EQ(std::string(wav.begin() + 52, wav.begin() + 56), "data");
    EXPECT_EQ(u32(56), 3u * 512);
    // The converted blocks: the fake marks each 256-byte block header.
    Bytes raw = RecordingBytes(5, 3 * 512);
    for (size_t b = 0; b < raw.size(); b += 256) {
        raw[b + 2] %= 89;
        raw[b + 3] = 0;
    }
    EXPECT_EQ(Bytes(wav.begin() + 60, wav.end()), raw);
    EXPECT_EQ(adpcm.Calls("convpcm"), 3);
    EXPECT_EQ(TempFiles(), 0);
    EXPECT_EQ(host.Texts(), (Texts{Progress(target, "33"), Progress(target, "67"), Progress(target, "100"),
                                   Progress(target, "-1")}));
    // Kept for the read-back by sox.
    CopyFileA(target.c_str(), Here("sox_family2.wav").c_str(), FALSE);
}

TEST_F(PocketRecorders, DeleteAsksTheLibrary) {
    dsx.AddFile(1, "A.DSS", 512, "A|260101|000000|000001");
    dsx.AddFile(1, "B.DSS", 512, "A|260101|000000|000001");
    EXPECT_EQ(Delete(0, 1, 2), 0);
    EXPECT_EQ(dsx.FileCount(1), 1);
    EXPECT_EQ(Delete(0, 1, 5), 1);
    // Folder and file numbers: low 8 and low 16 bits.
    EXPECT_EQ(Delete(0, 0x101, 0x10001), 0);
    EXPECT_EQ(dsx.FileCount(1), 0);
    vvr.AddFile(2, "", 512, "3,6,1,1,0,0,0");
    EXPECT_EQ(Delete(2, 2, 1), 0);
    dss1.Answer("DeleteDS1File", 0);
    EXPECT_EQ(Delete(1, 1, 1), 1);
    EXPECT_EQ(Delete(5, 1, 1), -1);
    EXPECT_EQ(Delete(999, 1, 1), 0);
}

TEST_F(PocketRecorders, DecodeWritesAllButTheFirstBlock) {
    DeleteFileA(Here("sox_dss.wav").c_str());
    Bytes dss(12 * 512);
    for (size_t i = 0; i < dss.size(); ++i) dss[i] = static_cast<uint8_t>(i * 31 / 7);
    const std::string source = folder + "in.dss", target = folder + "out.wav";
    WriteAll(source, dss);
    auto decode = lib.Get<DecodeFn>("DecodeDS330FileToWav");
    EXPECT_EQ(decode(source.c_str(), target.c_str()), 0);
    const Bytes wav = vl::test::PcmWave(DecodedBytes(dss));
    ASSERT_EQ(wav.size(), 44u + 11 * 528);
    EXPECT_EQ(ReadAll(target), wav);
    EXPECT_EQ(host.Texts(), (Texts{Progress(target, "10"), Progress(target, "-1")}));
    EXPECT_EQ(core.Calls("DSSTransDestroy"), 1);
    CopyFileA(target.c_str(), Here("sox_dss.wav").c_str(), FALSE);

    // An existing target stays; a source the decoder refuses leaves nothing.
    host.Clear();
    EXPECT_EQ(decode(source.c_str(), target.c_str()), 1);
    EXPECT_EQ(ReadAll(target), wav);
    const std::string missing = folder + "none.wav";
    EXPECT_EQ(decode((folder + "absent.dss").c_str(), missing.c_str()), 1);
    EXPECT_FALSE(Exists(missing));
    EXPECT_EQ(host.Texts(), (Texts{Progress(target, "-1"), Progress(missing, "-1")}));
    EXPECT_EQ(core.Calls("DSSTransDestroy"), 2);
    EXPECT_EQ(FilesHere(), 2);
}

// Device code 103: the keys the recorder library reports to the host window.
TEST_F(PocketRecorders, Code103ReportsTheRecordersKeys) {
    auto open = lib.Get<OpenFn>("OpenComPortEx");
    auto close = lib.Get<NoArgFn>("CloseComPortEx");
    auto status = lib.Get<NoArgFn>("GetStatusEx");
    lib.Get<SkipFn>("SkipListen")(1);
    ASSERT_EQ(open("", host.Handle(), 103, nullptr), 0);
    EXPECT_EQ(dsx.PortWindow(), host.Handle());
    EXPECT_EQ(status(), 0);
    struct Key {
        int key;
        const char* text;
        int32_t state;
    } keys[] = {
        {64, "INDEX-ON", 70},        {0x8040, "INDEX-OFF", 80}, {1, "EOL-ON", 10},      {0x8001, "EOL-OFF", 20},
        {2, "LISTEN-ON", 5},         {0x8002, "LISTEN-OFF", 6}, {4, "REW-ON", 1},       {0x8004, "REW-OFF", 2},
        {8, "FF-ON", 3},             {0x8008, "FF-OFF", 4},     {16, "RECORD-ON", 30},  {0x8010, "RECORD-OFF", 40},
        {128, "INS/OVWR-ON", 50},    {0x8080, "INS/OVWR-OFF", 60}, {256, "INS/OVWR-ON", 50}, {0x8100, "INS/OVWR-OFF", 60},
    };
    for (const Key& k : keys) {
        host.Clear();
        dsx.Key(k.key);
        EXPECT_TRUE(PumpUntil([&] { return !host.Texts().empty(); })) << k.text;
        EXPECT_EQ(host.Texts(), Texts{k.text});
        EXPECT_EQ(status(), k.state) << k.text;
    }
    // An unknown key repeats the last text, which is not sent twice.
    host.Clear();
    dsx.Key(0x4000);
    ASSERT_TRUE(PumpUntilHandled(vl::dev::vendor::RecorderKeyMessage, host.Handle()));
    EXPECT_TRUE(host.Texts().empty());
    EXPECT_EQ(status(), 60);
    // After the close the window has its own procedure back.
    EXPECT_EQ(close(), 0);
    dsx.Key(64);
    ASSERT_TRUE(PumpUntilHandled(vl::dev::vendor::RecorderKeyMessage, host.Handle()));
    EXPECT_TRUE(host.Texts().empty());
    EXPECT_EQ(status(), 0);
    EXPECT_EQ(close(), 0);
    lib.Get<SkipFn>("SkipListen")(0);
}

// Another subclass put on the host window after ours: the close leaves ours
// in the chain (the other's stays on top) passing every message on to the
// window's own procedure, and keys no longer become texts; opening again
// takes ours up again, and a close once the other has gone restores the
// window's own procedure.
TEST_F(PocketRecorders, Code103KeepsTheChainOfALaterSubclass) {
    auto open = lib.Get<OpenFn>("OpenComPortEx");
    auto close = lib.Get<NoArgFn>("CloseComPortEx");
    lib.Get<SkipFn>("SkipListen")(1);
    const LONG_PTR ownProc = GetWindowLongPtrA(host.Handle(), GWLP_WNDPROC);
    ASSERT_EQ(open("", host.Handle(), 103, nullptr), 0);
    auto other = std::make_unique<TOtherSubclass>(host.Handle());
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(GetWindowLongPtrA(host.Handle(), GWLP_WNDPROC), TOtherSubclass::Procedure());
    host.Clear();
    SendMessageA(host.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("own"));
    SendMessageA(host.Handle(), vl::dev::vendor::RecorderKeyMessage, 4, 0);
    EXPECT_EQ(host.Texts(), Texts{"own"});
    EXPECT_EQ(other->Messages(), 2);

    ASSERT_EQ(open("", host.Handle(), 103, nullptr), 0);
    host.Clear();
    SendMessageA(host.Handle(), vl::dev::vendor::RecorderKeyMessage, 8, 0);
    EXPECT_EQ(host.Texts(), Texts{"FF-ON"});
    other->Remove();
    EXPECT_EQ(close(), 0);
    EXPECT_EQ(GetWindowLongPtrA(host.Handle(), GWLP_WNDPROC), ownProc);
    lib.Get<SkipFn>("SkipListen")(0);
}

TEST_F(PocketRecorders, Code103Refusals) {
    auto open = lib.Get<OpenFn>("OpenComPortEx");
    auto close = lib.Get<NoArgFn>("CloseComPortEx");
    lib.Get<SkipFn>("SkipListen")(1);
    EXPECT_EQ(open("", nullptr, 103, nullptr), 1);
    // The library's calls fail: refused, yet the window is subclassed until the close.
    dsx.Answer("DSXGetDeviceInfo", 0);
    EXPECT_EQ(open("", host.Handle(), 103, nullptr), 1);
    EXPECT_EQ(dsx.Calls("DSXInitUSBPort"), 0);
    EXPECT_EQ(open("", host.Handle(), 103, nullptr), 1);  // already open
    PostMessageA(host.Handle(), vl::dev::vendor::RecorderKeyMessage, 4, 0);
    EXPECT_TRUE(PumpUntil([&] { return !host.Texts().empty(); }));
    EXPECT_EQ(host.Texts(), Texts{"REW-ON"});
    EXPECT_EQ(close(), 0);
    dsx.Reset();
    dsx.Answer("DSXInitUSBPort", 0);
    EXPECT_EQ(open("", host.Handle(), 103, nullptr), 1);
    EXPECT_EQ(close(), 0);
    lib.Get<SkipFn>("SkipListen")(0);
}

}  // namespace
