// The HID foot switches and hand microphones (codes 100, 101, 102, 106):
// their filters and report rules as tables, and the modules over a scripted
// HID bus through the dispatcher: a thread per matching device, texts at
// the host window, unplugging and listing again, and closing.
#include "devices/HidReportRules.h"
#include "devices/THidDeviceModule.h"
#include "devices/testing/FakeHidApi.h"
#include "devices/SpeechMike6174.h"
#include "devices/testing/FakeDevices.h"
#include "devices/testing/TestHost.h"
#include "devices/uVAR.h"
#include "devices/uVlDevice.h"

#include <dbt.h>
#include <gtest/gtest.h>

namespace {

using namespace vl::dev;
using namespace vl::dev::testing;
using Texts = std::vector<std::string>;

// Each row gives a module code, the device's fields (attributes read, vendor, product,
// description, product name) and whether the filter accepts it. Descriptions and product names
// compare without case. A shorter name, another vendor, no attributes or an unknown code refuse.
TEST(HidRules, Filters) {
    const char* pad = "HID-konformer Gamecontroller";
    struct Row {
        int32_t code;
        THidFilterInput dev;
        bool accepted;
    } rows[] = {
        {100, {true, 0x0911, 7, pad, L""}, true},
        {100, {true, 0x0911, 7, "hid-KOMPATIBLER gamecontroller", L""}, true},
        {100, {true, 0x0911, 0x0854, "USB-Eingabegerät", L""}, true},
        {100, {true, 0x0911, 7, "USB-Eingabegerät", L""}, false},
        {100, {true, 0x0583, 7, pad, L""}, false},
        {100, {false, 0x0911, 7, pad, L""}, false},  // opened with no access: no attributes
        {101, {true, 0x0583, 7, pad, L""}, true},
        {101, {true, 0x0583, 0x0854, "SpeechMike Pro USB", L"SpeechMike Pro USB"}, false},
        {101, {true, 0x0911, 7, pad, L""}, false},
        {102, {true, 0x0911, 7, "", L"speechmike pro usb 6274"}, true},
        {102, {true, 0x0911, 7, "", L"SpeechMike Pro US"}, false},
        {102, {true, 0x0911, 7, "", L"SpeechMike Classic"}, false},
        {102, {true, 0x0583, 7, "", L"SpeechMike Pro USB"}, false},
        {106, {true, 0x0911, 7, "", L"SpeechMike Classic USB"}, true},
        {106, {true, 0x0911, 7, "", L"SpeechMike Pro USB"}, false},
        {5, {true, 0x0911, 7, pad, L"SpeechMike Classic"}, false},
    };
    // The failure message prints code, vendor and description to identify the row.
    for (const auto& r : rows)
        EXPECT_EQ(HidDeviceAccepted(r.code, r.dev), r.accepted)
            << r.code << " " << r.dev.vendor << " " << r.dev.description;
}

// Reports in order against the state word each leaves (the previous event
// follows the state word).
TEST(HidRules, FootSwitchAndProMicrophoneReports) {
    // Each step is one report and the state word it should leave behind.
    struct Step {
        std::vector<uint8_t> report;
        uint32_t state;
    };
    // For code 100, byte 1 values 1, 4 and 2 each give the next state, and each release gives the
    // one after. A repeated release, 8 or 3 leaves 6. Code 101 reads its fourth byte, so {0,9,9,1}
    // still gives 1. For code 102, 32 gives 30, then 6 keeps 30 and the release gives 40.
    struct Case {
        int32_t code;
        std::vector<Step> steps;
    } cases[] = {
        {100, {{{0, 1}, 1}, {{0, 0}, 2}, {{0, 4}, 3}, {{0, 0}, 4}, {{0, 2}, 5}, {{0, 0}, 6}, {{0, 0}, 6},
               {{0, 8}, 6}, {{0, 3}, 6}}},
        {101, {{{0, 9, 9, 1}, 1}, {{0, 0, 0, 0}, 2}, {{0, 0, 0, 3}, 3}, {{0, 0, 0, 0}, 4}, {{0, 0, 0, 2}, 5},
               {{0, 0, 0, 0}, 6}, {{0, 1, 0, 4}, 6}}},
        {102, {{{0, 2}, 3},    {{0, 0}, 4},  {{0, 4}, 50},  {{0, 0}, 60}, {{0, 8}, 10}, {{0, 0}, 20},
               {{0, 16}, 5},   {{0, 0}, 6},  {{0, 32}, 30}, {{0, 6}, 30}, {{0, 0}, 40}, {{0, 128}, 1},
               {{0, 0}, 2},    {{0, 0}, 2}}},
    };
    for (const auto& c : cases) {
        uint32_t state = 0, previous = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // The previous event passed in is the state word from the step before, as the hardware
            // modules keep it.
            state = HidStateAfterReport(c.code, c.steps[i].report, previous, state);
            previous = state;
            EXPECT_EQ(state, c.steps[i].state) << "code " << c.code << " step " << i;
        }
    }
}

// Lamp actions render as lamp(insert,state) and text actions as their text, joined by ", ". The
// final text follows " | ", or "| " alone when there were no actions, so "| REW-OFF 0" is a final
// text only.
std::string Render(const TMikeStep& s) {
    std::string out;
    for (const auto& a : s.actions) {
        if (!out.empty()) out += ", ";
        out += a.lamp ? "lamp(" + std::to_string(a.insert) + "," + std::to_string(a.state) + ")" : a.text;
    }
    if (!s.finalText.empty()) out += (out.empty() ? "| " : " | ") + s.finalText;
    return out;
}

// Each case starts with fresh flags and previous 0. Each report is two bytes with the value in the
// second.
TEST(HidRules, SlideSwitchMicrophone) {
    struct Step {
        uint8_t value;
        const char* result;
    };
    struct Case {
        const char* name;
        // In "record key at play twice", the first press gives lamp(1,0), lamp(0,2) and a RECORD
        // pair. The second press gives lamp(1,0), lamp(0,0), the RECORD pair as actions and a
        // LISTEN pair, since the lamp state changed from 2 to 0.
        std::vector<Step> steps;
    } cases[] = {
        {"play from stop and back", {{1, ""}, {16, "LISTEN-ON 1 | LISTEN-OFF 1"}, {0, "LISTEN-ON 0 | LISTEN-OFF 0"}}},
        {"zero byte reads as stop", {{0, ""}, {1, ""}}},
        {"record key at play twice",
         {{16, ""},
          {48, "lamp(1,0), lamp(0,2), RECORD-ON | RECORD-OFF"},
          {16, ""},
          {48, "lamp(1,0), lamp(0,0), RECORD-ON, RECORD-OFF, LISTEN-ON | LISTEN-OFF"}}},
        {"record armed at stop, then play and stop",
         {{1, ""},
          {33, "lamp(1,0), lamp(0,2)"},
          {1, ""},
          {16, "RECORD-ON 1 | RECORD-OFF 1"},
          {1, "lamp(0,2), RECORD-ON 0 | RECORD-OFF 0"}}},
        {"insert armed at stop, then play and stop",
         {{5, "lamp(0,0), lamp(1,2)"}, {1, ""}, {16, "INS/OVWR-ON 1 | INS/OVWR-OFF 1"},
          {1, "lamp(1,2), INS/OVWR-ON 0 | INS/OVWR-OFF 0"}}},
        {"insert key at play twice",
         {{16, ""},
          {20, "lamp(0,0), lamp(1,2), INS/OVWR-ON | INS/OVWR-OFF"},
          {16, ""},
          {20, "lamp(0,0), lamp(1,0), INS/OVWR-ON, INS/OVWR-OFF, LISTEN-ON | LISTEN-OFF"}}},
        {"fast forward then play",
         {{2, "lamp(0,0), lamp(1,0) | FF-ON"}, {16, "FF-OFF 1, LISTEN-ON 1 | LISTEN-OFF 1"}}},
        {"rewind then stop", {{128, "lamp(0,0), lamp(1,0) | REW-ON"}, {1, "| REW-OFF 0"}}},
        {"end of letter at stop and at play",
         {{9, "lamp(0,0), lamp(1,0) | EOL-ON"}, {1, "| EOL-OFF 0"}, {24, "lamp(0,0), lamp(1,0) | EOL-ON"},
          {16, "| EOL-OFF 1"}}},
        {"unknown value", {{0x40, ""}, {16, ""}}},
    };
    for (const auto& c : cases) {
        TMikeFlags flags;
        uint32_t previous = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            TMikeStep s = SpeechMike6264Step({0x00, c.steps[i].value}, previous, flags);
            // The next step sees the previous event that this step returned, not the raw byte.
            previous = s.previous;
            EXPECT_EQ(Render(s), c.steps[i].result) << c.name << " step " << i;
        }
    }
}

// The modules through the dispatcher over the scripted bus.
struct HidModuleTest : ::testing::Test {
    TTestSyncHelper sync;
    TFakeHidApi api;
    THostWindow host;
    // before is taken when the fixture is built, ahead of SetUp, so NewThreads(before) counts only
    // threads the test started.
    std::set<DWORD> before = ThreadsOfProcess();

    void SetUp() override {
        InitDeviceLibrary();
        // SetHidApi routes the modules to the scripted bus. TearDown closes the device first, then
        // clears the API and the lamp callback for the next test.
        SetHidApi(&api);
    }
    void TearDown() override {
        CloseOpenDevice();
        SetHidApi(nullptr);
        SetMikeLamp(nullptr);
    }
    // Builds a plugged fake with the given path, device number and product name, a vendor
    // defaulting to 0x0911, and the description "USB-Eingabegerät".
    static TFakeHidDevice Mike(const char* path, DWORD number, const wchar_t* product, uint16_t vendor = 0x0911) {
        TFakeHidDevice d;
        d.path = path;
        d.deviceNumber = number;
        d.vendor = vendor;
        d.productName = product;
        d.description = "USB-Eingabegerät";
        return d;
    }
    THidDeviceModule& Module(int32_t code) { return *HidModule(code); }
    void DeviceChange(int32_t code) {
        ASSERT_NE(Module(code).Controller()->Window(), nullptr);
        // SendMessageA returns only once the window procedure has handled the message, so the
        // device-change pass has run when this returns.
        SendMessageA(Module(code).Controller()->Window(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
    }
    // Pumps messages until at least n texts have reached the host.
    bool WaitTexts(size_t n) {
        return PumpUntil([&] { return host.Texts().size() >= n; });
    }
};

TEST_F(HidModuleTest, OpenResults) {
    // With nothing plugged, Open answers 2 and the state word stays 0.
    EXPECT_EQ(OpenDevice("", host.Handle(), 102, nullptr), 2);  // nothing plugged
    EXPECT_EQ(StatusOfDevice(), 0);
    api.Plug(Mike("\\\\?\\hid#pro", 11, L"SpeechMike Pro USB"));
    TFakeHidDevice locked = Mike("\\\\?\\hid#locked", 12, L"SpeechMike Classic");
    // readWriteRefused makes the device open only without access, so it is listed without
    // attributes.
    locked.readWriteRefused = true;
    api.Plug(locked);
    // A null host window answers 1 before any device is looked for.
    EXPECT_EQ(OpenDevice("", nullptr, 102, nullptr), 1);
    EXPECT_EQ(OpenDevice("", host.Handle(), 106, nullptr), 2);  // listed, but no attributes
    EXPECT_EQ(OpenDevice("", host.Handle(), 101, nullptr), 2);
    // Only the Pro device passes code 102, so exactly one reader thread starts.
    EXPECT_EQ(OpenDevice("", host.Handle(), 102, nullptr), 0);
    EXPECT_EQ(Module(102).ThreadCount(), 1u);
    EXPECT_EQ(HostWindow, host.Handle());
    EXPECT_EQ(HidModule(102)->Open(host.Handle(), api), 1);  // already open
    // One controller per process: a second module cannot list devices.
    EXPECT_EQ(HidModule(100)->Open(host.Handle(), api), 3);
    EXPECT_EQ(HidModule(101)->Open(host.Handle(), api), 2);
    EXPECT_EQ(CloseDevice(), 0);
    api.SetListingFails(true);
    // With listing failing, code 106 answers 3, the same answer as the second-controller case.
    EXPECT_EQ(OpenDevice("", host.Handle(), 106, nullptr), 3);
    EXPECT_EQ(OpenDevice("", host.Handle(), 101, nullptr), 2);
    EXPECT_EQ(StatusOfDevice(), 0);
}

TEST_F(HidModuleTest, ThreadPerMatchingDeviceDeliversOnHostThread) {
    // Only a and b pass code 102. The keyboard's vendor and name fail, so two readers start.
    api.Plug(Mike("\\\\?\\hid#a", 21, L"SpeechMike Pro USB 6274"));
    api.Plug(Mike("\\\\?\\hid#other", 22, L"Keyboard", 0x046d));
    api.Plug(Mike("\\\\?\\hid#b", 23, L"SpeechMike Pro USB"));
    ASSERT_EQ(OpenDevice("", host.Handle(), 102, nullptr), 0);
    ASSERT_EQ(Module(102).ThreadCount(), 2u);
    EXPECT_EQ(NewThreads(before).size(), 2u);
    EXPECT_EQ(StatusOfDevice(), 0);

    // {0,32} gives state 30 and one text, as in the code 102 rules table.
    api.PushReport("\\\\?\\hid#a", {0, 32});
    ASSERT_TRUE(WaitTexts(1));
    EXPECT_EQ(StatusOfDevice(), 30);
    // On b, {0,6} keeps 30 with no text, and the release then gives 40. The devices share one
    // state word.
    api.PushReport("\\\\?\\hid#b", {0, 6});  // no event: state kept, text not repeated
    api.PushReport("\\\\?\\hid#b", {0, 0});
    ASSERT_TRUE(WaitTexts(2));
    EXPECT_EQ(host.Texts(), (Texts{"RECORD-ON", "RECORD-OFF"}));
    EXPECT_EQ(StatusOfDevice(), 40);
    // Every text came on this thread, although the reports were read on worker threads.
    for (DWORD t : host.Threads()) EXPECT_EQ(t, GetCurrentThreadId());
}

TEST_F(HidModuleTest, UnplugAndListAgain) {
    api.Plug(Mike("\\\\?\\hid#a", 31, L"SpeechMike Classic"));
    api.Plug(Mike("\\\\?\\hid#b", 32, L"SpeechMike Classic"));
    std::vector<std::string> lamps;
    SetMikeLamp([&](int32_t on, int32_t insert, int32_t state) {
        lamps.push_back(std::to_string(on) + std::to_string(insert) + std::to_string(state));
    });
    ASSERT_EQ(OpenDevice("", host.Handle(), 106, nullptr), 0);
    ASSERT_EQ(Module(106).ThreadCount(), 2u);
    // Thread(0) reads device a, which is why its thread must be gone once a is unplugged.
    const DWORD goneThread = Module(106).Thread(0)->ThreadId();

    api.Unplug("\\\\?\\hid#a");
    DeviceChange(106);
    EXPECT_EQ(Module(106).ThreadCount(), 1u);
    EXPECT_TRUE(ThreadGone(goneThread));
    // Pass counted one unplug and removed the reader of the device that went away.
    EXPECT_EQ(Module(106).Controller()->UnpluggedCount(), 1u);

    api.Plug(Mike("\\\\?\\hid#c", 33, L"SpeechMike Classic"));
    DeviceChange(106);
    ASSERT_EQ(Module(106).ThreadCount(), 2u);
    // Pass adds only device numbers not already plugged, so a repeat with nothing changed starts
    // no thread.
    DeviceChange(106);  // nothing changed: nothing started
    EXPECT_EQ(Module(106).ThreadCount(), 2u);

    // The new device reads: the slider at stop, at play, then the record key.
    api.PushReport("\\\\?\\hid#c", {0, 0});
    api.PushReport("\\\\?\\hid#c", {0, 16});
    ASSERT_TRUE(WaitTexts(2));
    api.PushReport("\\\\?\\hid#c", {0, 48});
    ASSERT_TRUE(WaitTexts(4));
    EXPECT_EQ(host.Texts(), (Texts{"LISTEN-ON 1", "LISTEN-OFF 1", "RECORD-ON", "RECORD-OFF"}));
    // The lamp callback gets (on, insert, state). The rules' lamp(1,0) and lamp(0,2) arrive with
    // on 1, as "110" and "102".
    EXPECT_EQ(lamps, (std::vector<std::string>{"110", "102"}));
    EXPECT_EQ(StatusOfDevice(), 0);  // the slide-switch microphone leaves the state word alone
}

// Without a lamp of the test's, the slide-switch microphone's lamp calls go
// to SetSMLamp: our MCI driver shows the lamp they set.
TEST_F(HidModuleTest, SlideSwitchLampReachesTheMciDevice) {
    TFakeDictCtrl driver;
    ASSERT_TRUE(driver.Installed());
    api.Plug(Mike("\\\\?\\hid#a", 51, L"SpeechMike Classic"));
    ASSERT_EQ(OpenDevice("", host.Handle(), 106, nullptr), 0);
    api.PushReport("\\\\?\\hid#a", {0, 0});   // slider at stop
    api.PushReport("\\\\?\\hid#a", {0, 16});  // slider at play
    ASSERT_TRUE(WaitTexts(2));
    api.PushReport("\\\\?\\hid#a", {0, 48});  // record key at play
    ASSERT_TRUE(WaitTexts(4));
    // The first record press at play left the driver's lamp at "recstby overwrite".
    EXPECT_EQ(driver.Lamp(), "recstby overwrite");
    api.PushReport("\\\\?\\hid#a", {0, 16});
    api.PushReport("\\\\?\\hid#a", {0, 48});  // record key again: the lamp goes to stop
    ASSERT_TRUE(WaitTexts(8));
    // The second press sets the lamp back to "stop", matching lamp(0,0) in the rules table.
    EXPECT_EQ(driver.Lamp(), "stop");
    EXPECT_EQ(CloseDevice(), 0);
    SetSMLamp(0, 0, 0);
    // After the close and a further SetSMLamp, the driver counts no open instance.
    EXPECT_EQ(driver.OpenCount(), 0);
}

TEST_F(HidModuleTest, CloseLeavesNoThreadAndNoHandle) {
    api.Plug(Mike("\\\\?\\hid#a", 41, L"SpeechMike Pro USB"));
    api.Plug(Mike("\\\\?\\hid#b", 42, L"SpeechMike Pro USB"));
    ASSERT_EQ(OpenDevice("", host.Handle(), 102, nullptr), 0);
    // {0,128} gives state 1 and one text for code 102.
    api.PushReport("\\\\?\\hid#a", {0, 128});
    ASSERT_TRUE(WaitTexts(1));
    const std::set<DWORD> readers = NewThreads(before);
    ASSERT_EQ(readers.size(), 2u);
    EXPECT_EQ(CloseDevice(), 0);
    for (DWORD t : readers) EXPECT_TRUE(ThreadGone(t));
    EXPECT_TRUE(NewThreads(before).empty());
    // Close ended both readers and left no scripted handle open.
    EXPECT_EQ(api.OpenHandles(), 0);
    EXPECT_EQ(HostWindow, nullptr);
    EXPECT_EQ(StatusOfDevice(), 0);
    EXPECT_EQ(CloseDevice(), 0);  // a second close finds nothing open
    // Opening again after a close works (the controller was freed).
    ASSERT_EQ(OpenDevice("", host.Handle(), 102, nullptr), 0);
    EXPECT_EQ(CloseDevice(), 0);
}

// A host that closes the device while a text of it is being delivered is
// refused (the reader waits for that delivery); a later close ends all.
TEST_F(HidModuleTest, CloseFromTheTextHandlerIsRefused) {
    api.Plug(Mike("\\\\?\\hid#a", 61, L"SpeechMike Pro USB"));
    ASSERT_EQ(OpenDevice("", host.Handle(), 102, nullptr), 0);
    int32_t nested = -1;
    // The nested close answers 3 because the reader is waiting for this very delivery.
    host.onText = [&](const std::string&) { nested = CloseDevice(); };
    api.PushReport("\\\\?\\hid#a", {0, 16});
    ASSERT_TRUE(WaitTexts(1));
    EXPECT_EQ(nested, 3);
    host.onText = nullptr;
    EXPECT_TRUE(Module(102).IsOpen());
    // The device still reads and delivers, so the refused close changed nothing.
    api.PushReport("\\\\?\\hid#a", {0, 0});  // still reading and delivering
    ASSERT_TRUE(WaitTexts(2));
    EXPECT_EQ(host.Texts(), (Texts{"LISTEN-ON", "LISTEN-OFF"}));
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_TRUE(NewThreads(before).empty());
}

// A device whose reads fail stops reading (codes 100, 101, 106) or retries a
// few times with growing pauses (102), and waits for the close.
TEST_F(HidModuleTest, FailingReadsDoNotSpin) {
    struct Row {
        int32_t code;
        TFakeHidDevice dev;
        int maxReads;
    } rows[] = {
        {100, Mike("\\\\?\\hid#phil", 51, L"", 0x0911), 1},
        {102, Mike("\\\\?\\hid#pro", 52, L"SpeechMike Pro USB"), TUSBDeviceThread::kMaxReadFailures},
    };
    // This description is one the code 100 filter accepts, unlike the default from Mike.
    rows[0].dev.description = "HID-kompatibler Gamecontroller";
    for (auto& r : rows) {
        r.dev.readsFail = true;
        api.Plug(r.dev);
        ASSERT_EQ(OpenDevice("", host.Handle(), r.code, nullptr), 0) << r.code;
        ASSERT_TRUE(PumpUntil([&] { return Module(r.code).Thread(0)->Ended(); })) << r.code;
        // Pumping 300 ms after the thread ended shows that no more reads follow.
        PumpFor(300);
        EXPECT_EQ(api.ReadCalls(r.dev.path), r.maxReads) << r.code;
        EXPECT_EQ(CloseDevice(), 0);
        EXPECT_TRUE(NewThreads(before).empty()) << r.code;
        // Unplugging leaves the next row's Open with only its own device.
        api.Unplug(r.dev.path);
    }
}

}  // namespace
