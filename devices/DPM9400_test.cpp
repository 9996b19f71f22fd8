// The DPM recorders through VLDevice.dll's exports, against the stand-in of
// the recorder control: registered in the prefix with regsvr32 and created
// by its ProgID, as the real control is; the test scripts its recorder.
#include "devices/DPM9400.h"
#include "devices/TDPMControl.h"
#include "devices/testing/DeviceExports.h"
#include "devices/testing/TestHost.h"
#include "devices/testing/fakes/FakeDPMControl.h"
#include "soundkernel/libshared/testing/Library.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using vl::test::Bytes;
using vl::test::CurrentTestName;
using vl::test::Exists;
using vl::test::FreshFolder;
using vl::test::ReadAll;
using vl::test::TMessageBoxCatcher;
using vl::test::WriteAll;
using Texts = std::vector<std::string>;
using Lamps = std::vector<int32_t>;

using namespace vl::dev::testing;  // the exports' types and helpers

// Runs regsvr32 of the prefix on the stand-in; its exit code.
DWORD RunRegsvr32(const std::string& args) {
    std::string cmd = "regsvr32.exe /s " + args;
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return ~0u;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = ~0u;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

std::string ControlPath() { return "\"" + vl::test::ExeFolder() + "FakeDPMControl.dll\""; }

// The stand-in's module, the one COM loads (same file), and its script.
class TFakeControl {
public:
    TFakeControl() : lib_(vl::test::ExeFolder() + "FakeDPMControl.dll") {}
    void Reset() { Fn<void(WINAPI*)()>("FakeDpmReset")(); }
    void ConnectAfter(int ms) { Fn<void(WINAPI*)(int32_t)>("FakeDpmConnectAfter")(ms); }
    void Drive(const std::string& path) { Fn<void(WINAPI*)(const char*)>("FakeDpmDrive")(path.c_str()); }
    void Info(const char* name, const char* date, const char* time, int ms) {
        Fn<void(WINAPI*)(const char*, const char*, const char*, int32_t)>("FakeDpmFileInfo")(name, date, time, ms);
    }
    void ExtraName(const std::string& name) { Fn<void(WINAPI*)(const char*)>("FakeDpmExtraName")(name.c_str()); }
    // The recorder's buttons, each posted to every control's window and
    // raised as an event when the window gets it.
    void Buttons(std::vector<int32_t> codes) {
        Fn<void(WINAPI*)(const int32_t*, int32_t)>("FakeDpmButtons")(codes.data(), static_cast<int32_t>(codes.size()));
    }
    // Every button posted so far has been raised and handled.
    bool ButtonsHandled() { return PumpUntilHandled(kFakeDpmButtonMessage); }
    void Fail(const char* method, uint32_t hr) {
        Fn<void(WINAPI*)(const char*, int32_t)>("FakeDpmFail")(method, static_cast<int32_t>(hr));
    }
    int Calls(const char* method) { return Fn<int32_t(WINAPI*)(const char*)>("FakeDpmCalls")(method); }
    Lamps LampPairs() {
        Lamps out(64);
        out.resize(Fn<int32_t(WINAPI*)(int32_t*, int32_t)>("FakeDpmLamps")(out.data(), 64));
        return out;
    }
    void ClearLamps() { Fn<void(WINAPI*)()>("FakeDpmClearLamps")(); }

private:
    template <class F>
    F Fn(const char* name) {
        return lib_.Get<F>(name);
    }
    vl::test::TLibrary lib_;
};

class DPM9400 : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(RunRegsvr32(ControlPath()), 0u); }
    static void TearDownTestSuite() { RunRegsvr32("/u " + ControlPath()); }

    void SetUp() override {
        CoInitialize(nullptr);
        ASSERT_NE(lib->Handle(), nullptr);
        fake.Reset();
        lib->Get<SkipFn>("SkipListen")(1);
        drive = FreshFolder(CurrentTestName() + "_drive") + "\\";
        out = FreshFolder(CurrentTestName() + "_out") + "\\";
        fake.Drive(drive);
    }
    void TearDown() override {
        lib->Get<NoArgFn>("CloseComPortEx")();
        lib->Get<SkipFn>("SkipListen")(0);
        lib->Get<WndFn>("SetMessageWindowHWND")(nullptr);
        CoUninitialize();
    }
    int32_t Open(HWND host) { return lib->Get<OpenFn>("OpenComPortEx")("", host, 107, nullptr); }
    int32_t Status() { return lib->Get<NoArgFn>("GetStatusEx")(); }
    int32_t List(std::string& text) { return ListOf(lib->Get<ListFn>("GetFolderAndFileListDVREx"), 3, nullptr, text); }
    int32_t Download(const std::string& target, int folder, int file) {
        return lib->Get<GetWavFn>("GetWAVFileFromDVREx")(3, target.c_str(), folder, file);
    }
    int32_t Delete(int folder, int file) { return lib->Get<DeleteFn>("DeleteFileFromDVREx")(3, folder, file); }

    THostWindow host;
    std::unique_ptr<vl::test::TLibrary> lib = std::make_unique<vl::test::TLibrary>("VLDevice.dll");
    TFakeControl fake;
    std::string drive, out;
};

TEST(DPM9400Rules, ErrorNames) {
    struct Case {
        uint32_t code;
        const char* name;
    } cases[] = {
        {0, "OK"},
        {0x80004005, "FAIL"},
        {0x800409FF, "NotInitialized"},
        {0x80040A02, "Usb Interface"},
        {0x80040A06, "dpmCtrlFileExists"},
        {0x80040A11, "dpmCtrlAccessDenied"},
        {0x80070057, "INVALIDARG"},
        {0x80040A12, "Unknown ERROR"},
        {1, "Unknown ERROR"},
    };
    for (const Case& c : cases) EXPECT_STREQ(vl::dev::DpmErrorName(c.code), c.name) << std::hex << c.code;
    EXPECT_EQ(std::string(vl::dev::EDPMControl(static_cast<HRESULT>(0x80040A05)).what()).substr(
                  std::string(vl::dev::EDPMControl(static_cast<HRESULT>(0x80040A05)).what()).size() - 8),
              "80040A05");
}

TEST(DPM9400Rules, ListLinesAndFindingThemAgain) {
    using namespace vl::dev::DPM9400;
    EXPECT_EQ(ListLine("E:\\DICT\\A.DS2", "260314", "101530", 3723999, 1),
              "E:\\DICT\\A.DS2\t14.03.26 10:15:30\t01:02:03\tAuthor\t1,1\r\n");
    const std::string list = "Folder A\r\n" + ListLine("E:\\A,1\\x.DS2", "260101", "000000", 0, 1) +
                             ListLine("E:\\y.DS2", "260101", "000000", 0, 12) +
                             ListLine("E:\\z.DS2", "260101", "000000", 0, 123);
    struct Case {
        int folder, file;
        const char* path;
    } cases[] = {
        {1, 1, "E:\\A,1\\x.DS2"},  // a comma in the path does not count
        {1, 12, "E:\\y.DS2"},      // nor does the 12 of 123
        {1, 123, "E:\\z.DS2"},
        {2, 1, ""},
        {1, 2, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PathOfListedFile(list, c.folder, c.file), c.path) << c.folder << "," << c.file;
}

TEST_F(DPM9400, ButtonsBecomeEventsAndLamps) {
    struct Case {
        const char* what;
        std::vector<int32_t> buttons;
        Texts texts;
        Lamps lamps;
        int32_t state;
    } cases[] = {
        {"record, then slider to play", {4, 2}, {"RECORD-ON 1", "RECORD-OFF 1"}, {0, 2, 0, 1}, 0},
        {"record, insert, play", {4, 6, 2}, {"INS/OVWR-ON 1", "INS/OVWR-OFF 1"}, {0, 2, 1, 2, 1, 1}, 0},
        {"play", {2}, {"LISTEN-ON 1", "LISTEN-OFF 1"}, {0, 0, 1, 0}, 0},
        {"stop", {3}, {"LISTEN-ON 0", "LISTEN-OFF 0"}, {}, 0},
        {"record, stop", {4, 3}, {"RECORD-ON 0", "RECORD-OFF 0"}, {0, 2, 0, 2}, 0},
        {"insert, record, stop", {6, 4, 3}, {"INS/OVWR-ON 0", "INS/OVWR-OFF 0"}, {1, 2, 1, 2}, 0},
        {"record twice", {4, 4}, {}, {0, 2, 0, 0, 1, 0}, 0},
        {"end of letter", {8}, {"EOL-ON", "EOL-OFF"}, {0, 0, 1, 0}, 10},
        {"rewind", {10, 11}, {"REW-ON", "REW-OFF", "LISTEN-ON", "LISTEN-OFF"}, {0, 0, 1, 0}, 0},
        {"fast forward", {12, 13}, {"FF-ON", "FF-OFF", "LISTEN-ON", "LISTEN-OFF"}, {0, 0, 1, 0}, 0},
        {"record disarmed by rewind", {4, 10, 2}, {"REW-ON", "LISTEN-ON 1", "LISTEN-OFF 1"}, {0, 2, 0, 0, 1, 0, 0, 0, 1, 0}, 0},
        {"state words only", {22}, {}, {}, 10},
        {"state words only", {22, 23}, {}, {}, 20},
        {"unknown code", {99}, {}, {}, 0},
    };
    for (const Case& c : cases) {
        fake.Reset();
        ASSERT_EQ(Open(host.Handle()), 0) << c.what;
        EXPECT_EQ(Status(), 0);
        host.Clear();
        fake.Buttons(c.buttons);
        PumpUntil([&] { return host.Texts().size() >= c.texts.size() && fake.LampPairs().size() >= c.lamps.size(); });
        ASSERT_TRUE(fake.ButtonsHandled()) << c.what;
        EXPECT_EQ(host.Texts(), c.texts) << c.what;
        EXPECT_EQ(fake.LampPairs(), c.lamps) << c.what;
        EXPECT_EQ(Status(), c.state) << c.what;
        EXPECT_EQ(lib->Get<NoArgFn>("CloseComPortEx")(), 0);
        EXPECT_EQ(fake.Calls("Close"), 1) << c.what;
    }
}

// Codes that arrive while one is handled (its sends run the host's
// messages) wait in the queue and follow in arrival order.
TEST_F(DPM9400, ButtonsArrivingDuringHandlingFollowInOrder) {
    ASSERT_EQ(Open(host.Handle()), 0);
    host.Clear();
    int nested = 0;
    host.onText = [&](const std::string& t) {
        if (t == "LISTEN-ON 1" && nested++ == 0) fake.Buttons({11, 13});
        PumpFor(20);  // the host runs its messages while it reacts
    };
    fake.Buttons({2});
    const Texts want = {"LISTEN-ON 1", "LISTEN-OFF 1", "REW-OFF", "LISTEN-ON", "LISTEN-OFF",
                        "FF-OFF",      "LISTEN-ON",    "LISTEN-OFF"};
    PumpUntil([&] { return host.Texts().size() >= want.size(); });
    ASSERT_TRUE(fake.ButtonsHandled());
    host.onText = nullptr;
    EXPECT_EQ(host.Texts(), want);
}

// A host that closes the device, or opens another code, in answer to a text
// of its button handler: the handler is still running, so the device stays
// open (the close answers 3) and goes on; a close afterwards works.
TEST_F(DPM9400, CloseFromInsideAButtonTextIsRefused) {
    struct Case {
        const char* what;
        int32_t code;  // the nested close's result, or the other code opened
        bool close;
    } cases[] = {{"close", 3, true}, {"open of another code", -1, false}};
    for (const Case& c : cases) {
        fake.Reset();
        ASSERT_EQ(Open(host.Handle()), 0) << c.what;
        host.Clear();
        std::vector<int32_t> nested;
        host.onText = [&](const std::string& t) {
            if (t != "LISTEN-ON 1") return;
            nested.push_back(c.close ? lib->Get<NoArgFn>("CloseComPortEx")()
                                     : lib->Get<OpenFn>("OpenComPortEx")("", host.Handle(), 5, nullptr));
        };
        fake.Buttons({2, 3});
        PumpUntil([&] { return host.Texts().size() >= 4 && fake.LampPairs().size() >= 4; });
        ASSERT_TRUE(fake.ButtonsHandled()) << c.what;
        host.onText = nullptr;
        EXPECT_EQ(nested, std::vector<int32_t>{c.code}) << c.what;
        // The handler went on: its final text, its lamps, the next button.
        EXPECT_EQ(host.Texts(), (Texts{"LISTEN-ON 1", "LISTEN-OFF 1", "LISTEN-ON 0", "LISTEN-OFF 0"})) << c.what;
        EXPECT_EQ(fake.LampPairs(), (Lamps{0, 0, 1, 0})) << c.what;
        EXPECT_EQ(fake.Calls("Close"), 0) << c.what;
        // Opening another code from outside a text closes it.
        EXPECT_EQ(lib->Get<OpenFn>("OpenComPortEx")("", host.Handle(), 5, nullptr), -1);
        EXPECT_EQ(fake.Calls("Close"), 1) << c.what;
    }
}

std::vector<int32_t> gNestedCloses;
vl::test::TLibrary* gNestedLibrary = nullptr;
void CALLBACK NestedClose(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    gNestedCloses.push_back(gNestedLibrary->Get<NoArgFn>("CloseComPortEx")());
}

// The same while the open waits for the recorder and runs the host's
// messages: a close from there is refused and the open completes.
TEST_F(DPM9400, CloseDuringTheOpensWaitIsRefused) {
    std::vector<int32_t>& nested = gNestedCloses;
    nested.clear();
    gNestedLibrary = lib.get();
    fake.ConnectAfter(300);
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, &NestedClose);
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(Open(host.Handle()), 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ(nested, std::vector<int32_t>{3});
    EXPECT_EQ(fake.Calls("Close"), 0);
    host.Clear();
    fake.Buttons({2});
    PumpUntil([&] { return host.Texts().size() >= 2; });
    EXPECT_EQ(host.Texts(), (Texts{"LISTEN-ON 1", "LISTEN-OFF 1"}));
    EXPECT_EQ(lib->Get<NoArgFn>("CloseComPortEx")(), 0);
    EXPECT_EQ(fake.Calls("Close"), 1);
}

TEST_F(DPM9400, OpenRefusals) {
    EXPECT_EQ(Open(nullptr), 1);
    EXPECT_EQ(fake.Calls("Open"), 0);
    ASSERT_EQ(Open(host.Handle()), 0);
    EXPECT_EQ(Open(host.Handle()), 1);  // already open
    EXPECT_EQ(lib->Get<NoArgFn>("CloseComPortEx")(), 0);
    // A recorder that never connects: the open gives up after its wait,
    // having asked the control again and again.
    fake.Reset();
    fake.ConnectAfter(-1);
    EXPECT_EQ(Open(host.Handle()), 1);
    EXPECT_GT(fake.Calls("Open"), 1);
    EXPECT_EQ(lib->Get<NoArgFn>("CloseComPortEx")(), 0);
}

TEST_F(DPM9400, ListNamesTheRecordingsOnTheDrive) {
    WriteAll(drive + "A.DS2", Bytes(100, 1));
    WriteAll(drive + "B.DS2", Bytes(100, 2));
    fake.Info("A.DS2", "260314", "101530", 3723000);
    std::string text;
    ASSERT_EQ(List(text), 0);
    EXPECT_EQ(text, "Folder A\r\n" + drive + "A.DS2\t14.03.26 10:15:30\t01:02:03\tAuthor\t1,1\r\n" + drive +
                        "B.DS2\t01.01.26 12:00:00\t00:01:01\tAuthor\t1,2\r\n");
    EXPECT_EQ(fake.Calls("Open"), 1);
    EXPECT_EQ(fake.Calls("Close"), 1);
    // No recorder, or one without a drive: the list fails.
    fake.Reset();
    fake.ConnectAfter(-1);
    EXPECT_EQ(List(text), 1);
    fake.Reset();
    EXPECT_EQ(List(text), 1);
}

TEST_F(DPM9400, DownloadDecodesTheListedRecording) {
    TMessageBoxCatcher boxes;
    Bytes rec(400);
    for (size_t i = 0; i < rec.size(); ++i) rec[i] = static_cast<uint8_t>(i);
    WriteAll(drive + "A.DS2", Bytes(10, 1));
    WriteAll(drive + "B.DS2", rec);
    lib->Get<WndFn>("SetMessageWindowHWND")(host.Handle());
    const std::string target = out + "b.wav";
    EXPECT_EQ(Download(target, 1, 2), 0);
    // PCM, mono, 11025 Hz, 16 bit: the format the decode asks the control for.
    const Bytes want = vl::test::PcmWave(rec);
    EXPECT_EQ(ReadAll(target), want);
    EXPECT_EQ(host.Texts(), (Texts{Progress(target, "50"), Progress(target, "100"), Progress(drive + "B.DS2", "-1")}));
    // The recording stays on the recorder.
    EXPECT_TRUE(Exists(drive + "B.DS2"));
    // An existing target stays as it is.
    host.Clear();
    EXPECT_EQ(Download(target, 1, 1), static_cast<int32_t>(0x80040A06));
    EXPECT_EQ(ReadAll(target), want);
    // No line names folder 2: nothing is downloaded, which is a failure.
    EXPECT_EQ(Download(out + "none.wav", 2, 1), 2);
    EXPECT_FALSE(Exists(out + "none.wav"));
    EXPECT_EQ(vl::test::CountFiles(out + "*.*"), 3);
    EXPECT_FALSE(boxes.Caught());
}

TEST_F(DPM9400, FailedConversionAnswersTheControlsResult) {
    TMessageBoxCatcher boxes;
    WriteAll(drive + "A.DS2", Bytes(10, 1));
    fake.Fail("ConvertFile", 0x80040A08);
    lib->Get<WndFn>("SetMessageWindowHWND")(host.Handle());
    const std::string target = out + "a.wav";
    EXPECT_EQ(Download(target, 1, 1), static_cast<int32_t>(0x80040A08));
    EXPECT_FALSE(Exists(target));
    EXPECT_EQ(vl::test::CountFiles(out + "*.*"), 2);
    EXPECT_EQ(host.Texts(), Texts{Progress(drive + "A.DS2", "-1")});
    EXPECT_TRUE(PumpUntil([&] { return boxes.Texts().size() >= 2; }));
    const Texts shown = boxes.Texts();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "Fehler bei DPM9400\r\nFehler: dpmCtrlInvalidFile");
    EXPECT_EQ(shown[1], "Fehler bei DPM9400: dpmCtrlInvalidFile 80040A08");
    // The export straight: a source the control cannot find.
    fake.Reset();
    fake.Drive(drive);
    const std::string missing = out + "m.wav";
    EXPECT_EQ(lib->Get<DecodeFn>("DecodeDPM9400FileToWav")((drive + "gone.DS2").c_str(), missing.c_str()),
              static_cast<int32_t>(0x80040A05));
    EXPECT_FALSE(Exists(missing));
}

TEST_F(DPM9400, DeleteRemovesTheListedRecordingOnly) {
    WriteAll(drive + "A.DS2", Bytes(10, 1));
    WriteAll(drive + "B.DS2", Bytes(10, 2));
    EXPECT_EQ(Delete(1, 2), 0);
    EXPECT_TRUE(Exists(drive + "A.DS2"));
    EXPECT_FALSE(Exists(drive + "B.DS2"));
    EXPECT_EQ(Delete(1, 5), 0);  // no such line: nothing to delete
    EXPECT_TRUE(Exists(drive + "A.DS2"));
    fake.ConnectAfter(-1);
    EXPECT_EQ(Delete(1, 1), 1);
    EXPECT_TRUE(Exists(drive + "A.DS2"));
}

// A control that names a recording with a folder part, "..", a TAB or line
// ends: that recording is left out of the list, so neither the delete nor the
// download reaches a file off the recorder's drive (here: a file beside it).
TEST_F(DPM9400, NamesThatLeaveTheDriveAreLeftOut) {
    TMessageBoxCatcher boxes;
    WriteAll(drive + "A.DS2", Bytes(10, 1));
    const std::string victim = out + "victim.DS2";
    const std::string sideways = "..\\" + CurrentTestName() + "_out\\victim.DS2";
    const std::string names[] = {
        sideways,
        victim,  // a full path
        "sub/../" + sideways,
        "A.DS2\t\t\t\t1,5\r\n" + victim,  // a line of its own, naming file 2
        "..",
        "x\r\ny.DS2",
    };
    for (const std::string& name : names) {
        fake.Reset();
        fake.Drive(drive);
        fake.ExtraName(name);
        WriteAll(victim, Bytes(10, 7));
        std::string text;
        ASSERT_EQ(List(text), 0) << name;
        EXPECT_EQ(text, "Folder A\r\n" + drive + "A.DS2\t01.01.26 12:00:00\t00:01:01\tAuthor\t1,1\r\n") << name;
        EXPECT_EQ(Delete(1, 2), 0) << name;  // no such line
        EXPECT_TRUE(Exists(victim)) << name;
        EXPECT_EQ(Download(out + "d.wav", 1, 2), 2) << name;
        EXPECT_FALSE(Exists(out + "d.wav")) << name;
    }
    EXPECT_TRUE(Exists(drive + "A.DS2"));
    EXPECT_FALSE(boxes.Caught());
}

// A host that frees the library with the recorder still open: the control
// goes with it, and a library loaded again starts with nothing open.
TEST_F(DPM9400, UnloadWithTheRecorderOpen) {
    ASSERT_EQ(Open(host.Handle()), 0);
    lib.reset();  // the last reference: the library closes what is open
    EXPECT_EQ(fake.Calls("Close"), 1);
    lib = std::make_unique<vl::test::TLibrary>("VLDevice.dll");
    ASSERT_NE(lib->Handle(), nullptr);
    EXPECT_EQ(Status(), -1);
    lib->Get<SkipFn>("SkipListen")(1);
    EXPECT_EQ(Open(host.Handle()), 0);
}

}  // namespace
