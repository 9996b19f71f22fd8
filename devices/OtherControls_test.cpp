// The other dictation controls through the dispatcher: the hand microphone
// on real MCI (our driver installed as the prefix's device "DictCtrl") with
// its lamp, the vendor foot-switch libraries (fakes of ours loaded by name),
// the game-port foot switch over a scripted game port, and code 104's close.
#include "devices/LFH109Game.h"
#include "devices/SpeechMike6174.h"
#include "devices/VendorFootSwitch.h"
#include "devices/testing/FakeDevices.h"
#include "devices/testing/TestHost.h"
#include "devices/uVAR.h"
#include "devices/uVlDevice.h"

#include <gtest/gtest.h>

#include <mmsystem.h>

#include <atomic>
#include <functional>
#include <memory>
#include <deque>
#include <mutex>

namespace {

using namespace vl::dev;
using namespace vl::dev::testing;
using Texts = std::vector<std::string>;

// Every command string the module sends, passed on to winmm.
std::vector<std::string> gMciSent;
MCIERROR WINAPI RecordingMciSend(LPCSTR command, LPSTR ret, UINT retLength, HWND notify) {
    gMciSent.emplace_back(command);
    return mciSendStringA(command, ret, retLength, notify);
}

struct DictCtrlTest : ::testing::Test {
    TTestSyncHelper sync;
    TFakeDictCtrl driver;
    THostWindow host;

    void SetUp() override {
        ASSERT_TRUE(driver.Installed());
        InitDeviceLibrary();
        gMciSent.clear();
        SetMciSendString(&RecordingMciSend);
        SetLampNotifyWindow(nullptr);
    }
    void TearDown() override {
        CloseOpenDevice();
        SetSMLamp(0, 0, 0);
        SetMciSendString(nullptr);
    }
    // The strings sent since the last call.
    std::vector<std::string> Sent() {
        auto s = gMciSent;
        gMciSent.clear();
        return s;
    }
};

TEST_F(DictCtrlTest, Code2OpensTheAliasAndTurnsNotificationsIntoEvents) {
    const LONG_PTR ownProc = GetWindowLongPtrA(host.Handle(), GWLP_WNDPROC);
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 2, nullptr), 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"open DictCtrl alias spmike notify shareable", "activate spmike"}));
    EXPECT_EQ(driver.TakeLog(), "open notify shareable\nactivate\n");
    EXPECT_TRUE(MciOpen());
    EXPECT_NE(GetWindowLongPtrA(host.Handle(), GWLP_WNDPROC), ownProc);
    EXPECT_EQ(StatusOfDevice(), 0);

    // Each key code as the driver notifies it: the text and the state word.
    struct Row {
        uint32_t code;
        const char* text;  // "" = nothing new reaches the host
        int32_t state;
    } rows[] = {
        {0x10006, "RECORD-ON", 30}, {0x10007, "RECORD-OFF", 40}, {0x10008, "INS/OVWR-ON", 50},
        {0x10009, "INS/OVWR-OFF", 60}, {0x1000A, "EOL-ON", 10},  {0x1000B, "EOL-OFF", 20},
        {0x1000C, "REW-ON", 1},     {0x1000D, "REW-OFF", 2},      {0x1000E, "FF-ON", 3},
        {0x1000F, "FF-OFF", 4},     {0x10014, "LISTEN-ON", 5},    {0x10015, "LISTEN-OFF", 6},
        {0x10010, "", 6},           {0x10015, "", 6},  // unknown code; the same event again
        {0x10014, "LISTEN-ON", 5},
    };
    for (const auto& r : rows) {
        host.Clear();
        ASSERT_TRUE(driver.Press(r.code)) << std::hex << r.code;
        ASSERT_TRUE(PumpUntilHandled(DictCtrlNotifyMessage, host.Handle())) << std::hex << r.code;
        EXPECT_EQ(host.Texts(), r.text[0] ? Texts{r.text} : Texts{}) << std::hex << r.code;
        EXPECT_EQ(StatusOfDevice(), r.state) << std::hex << r.code;
    }
    // Other messages still reach the window's own procedure.
    SendMessageA(host.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("own"));
    EXPECT_EQ(host.Texts().back(), "own");

    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"close spmike"}));
    EXPECT_EQ(driver.TakeLog(), "close\n");
    EXPECT_EQ(driver.OpenCount(), 0);
    EXPECT_FALSE(MciOpen());
    EXPECT_EQ(GetWindowLongPtrA(host.Handle(), GWLP_WNDPROC), ownProc);
    EXPECT_EQ(StatusOfDevice(), 0);
}

// Another subclass put on the host window after ours: the close leaves
// ours in the chain passing every message on to the window's own procedure,
// and the device's notifications no longer become texts; opening again takes
// ours up again, and a close once the other has gone restores the window's
// own procedure.
TEST_F(DictCtrlTest, Code2KeepsTheChainOfALaterSubclass) {
    const LONG_PTR ownProc = GetWindowLongPtrA(host.Handle(), GWLP_WNDPROC);
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 2, nullptr), 0);
    auto other = std::make_unique<TOtherSubclass>(host.Handle());
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_EQ(GetWindowLongPtrA(host.Handle(), GWLP_WNDPROC), TOtherSubclass::Procedure());
    host.Clear();
    SendMessageA(host.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("own"));
    SendMessageA(host.Handle(), DictCtrlNotifyMessage, 0, 0x1000E);
    EXPECT_EQ(host.Texts(), Texts{"own"});
    EXPECT_EQ(other->Messages(), 2);
    EXPECT_EQ(StatusOfDevice(), 0);

    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 2, nullptr), 0);
    host.Clear();
    SendMessageA(host.Handle(), DictCtrlNotifyMessage, 0, 0x1000E);
    EXPECT_EQ(host.Texts(), Texts{"FF-ON"});
    other->Remove();
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_EQ(GetWindowLongPtrA(host.Handle(), GWLP_WNDPROC), ownProc);
}

TEST_F(DictCtrlTest, LampCommands) {
    // The alias closed: the lamp's own open (two blanks), activate, the lamp.
    EXPECT_EQ(SetSMLamp(1, 1, 1), 0);
    std::vector<std::string> sent = Sent();
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.front(), "open  DictCtrl alias spmike notify shareable");
    EXPECT_EQ(sent[sent.size() - 2], "activate spmike");
    EXPECT_EQ(sent.back(), "display spmike state record insert");
    EXPECT_EQ(driver.Lamp(), "record insert");
    EXPECT_TRUE(MciOpen());

    struct Row {
        int32_t on, insert, state;
        const char* command;  // null: nothing sent
        int32_t result;
        const char* lamp;
    } rows[] = {
        {1, 0, 0, "display spmike state stop ", 0, "stop"},
        {1, 0, 2, "display spmike state recstby overwrite", 0, "recstby overwrite"},
        {1, 1, 1, "display spmike state record insert", 0, "record insert"},
        {1, 0, 1, "display spmike state record overwrite", 0, "record overwrite"},
        {0, 0, 0, "close spmike", 1, "off"},
        {0, 0, 0, nullptr, 1, "off"},  // closed already: nothing sent
        {2, 1, 1, nullptr, 1, "off"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(SetSMLamp(r.on, r.insert, r.state), r.result) << r.on << r.insert << r.state;
        EXPECT_EQ(Sent(), r.command ? std::vector<std::string>{r.command} : std::vector<std::string>{})
            << r.on << r.insert << r.state;
        EXPECT_EQ(driver.Lamp(), r.lamp) << r.on << r.insert << r.state;
    }
    EXPECT_FALSE(MciOpen());
}

TEST_F(DictCtrlTest, LampSharesTheAliasOfCode2AndAFailedCloseClosesAll) {
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 2, nullptr), 0);
    Sent();
    EXPECT_EQ(SetSMLamp(1, 0, 1), 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"display spmike state record overwrite"}));
    EXPECT_EQ(driver.OpenCount(), 1);
    // The lamp switched off closes the alias under the open device; its
    // close then finds nothing and closes everything instead.
    EXPECT_EQ(SetSMLamp(0, 0, 0), 1);
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"close spmike", "close spmike", "close all"}));
    EXPECT_EQ(driver.OpenCount(), 0);
}

TEST_F(DictCtrlTest, Code2DoesNotCheckTheWindow) {
    EXPECT_EQ(OpenDevice("COM1", nullptr, 2, nullptr), 0);
    EXPECT_EQ(StatusOfDevice(), 0);
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_EQ(driver.OpenCount(), 0);
}

TEST(DictCtrlRules, LampCommandTexts) {
    EXPECT_EQ(LampCommand(0, 0), "display spmike state stop ");
    EXPECT_EQ(LampCommand(1, 0), "display spmike state stop ");
    EXPECT_EQ(LampCommand(0, 1), "display spmike state record overwrite");
    EXPECT_EQ(LampCommand(1, 2), "display spmike state recstby insert");
    EXPECT_EQ(LampCommand(1, 7), "display spmike state insert");
}

// The vendor foot-switch libraries, found by name on the search path.
struct VendorFootSwitchTest : ::testing::Test {
    TTestSyncHelper sync;
    TFakeFootSwitchLibraries vendor;
    THostWindow host;

    void SetUp() override {
        ASSERT_TRUE(vendor.Loaded());
        InitDeviceLibrary();
        vendor.Script(2, 1, 2, 2);
        vendor.TakeCalls();
    }
    void TearDown() override {
        vendor.Script(2, 1, 2, 2);
        CloseOpenDevice();
    }
};

TEST_F(VendorFootSwitchTest, RefusalsByTheVendorLibrary) {
    struct Row {
        int32_t infoResult, present, openResult;
        int32_t result;
        const char* calls;
    } rows[] = {
        {1, 1, 2, 2, "GetFootSWInfo\n"},  // the call failed
        {2, 0, 2, 2, "GetFootSWInfo\n"},  // no switch
        {2, 1, 3, 3, "GetFootSWInfo\nOpenUSBFootSW 0\n"},
    };
    for (const auto& r : rows) {
        vendor.Script(r.infoResult, r.present, r.openResult, 2);
        EXPECT_EQ(OpenDevice("COM1", host.Handle(), 105, nullptr), r.result) << r.calls;
        EXPECT_EQ(vendor.TakeCalls(), r.calls);
        EXPECT_EQ(VendorFootSwitch::MessageWindow(), nullptr);  // no window left behind
        EXPECT_EQ(StatusOfDevice(), 0);
    }
}

TEST_F(VendorFootSwitchTest, PedalsAndClose) {
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 105, nullptr), 0);
    EXPECT_EQ(vendor.TakeCalls(), "GetFootSWInfo\nOpenUSBFootSW 0\n");
    const HWND window = VendorFootSwitch::MessageWindow();
    ASSERT_NE(window, nullptr);
    struct Row {
        WPARAM code;
        const char* text;
        int32_t state;
    } rows[] = {
        {2, "LISTEN-ON", 5}, {0x8002, "LISTEN-OFF", 6}, {4, "REW-ON", 1}, {0x8004, "REW-OFF", 2},
        {8, "FF-ON", 3},     {0x8008, "FF-OFF", 4},     {16, "", 4},      {0x8008, "", 4},
    };
    for (const auto& r : rows) {
        host.Clear();
        ASSERT_TRUE(vendor.Press(r.code));
        EXPECT_EQ(host.Texts(), r.text[0] ? Texts{r.text} : Texts{}) << r.code;
        EXPECT_EQ(StatusOfDevice(), r.state) << r.code;
        EXPECT_EQ(PreviousEvent, uint32_t(r.state)) << r.code;
    }
    // A vendor close that fails answers 4 and keeps the window.
    vendor.Script(2, 1, 2, 1);
    EXPECT_EQ(CloseDevice(), 4);
    EXPECT_TRUE(IsWindow(window));
    vendor.Script(2, 1, 2, 2);
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(vendor.TakeCalls(), "CloseUSBFootSW 0\nCloseUSBFootSW 0\n");
    EXPECT_FALSE(vendor.Press(2));
}

// A scripted game port: the kind of Windows, joysticks with their buttons,
// the bytes the I/O port gives, the foot-switch driver's value.
class TFakeGameApi : public TGameApi {
public:
    std::atomic<TPlatform> platform{TPlatform::NT5OrLater};
    std::atomic<UINT> joysticks{0};
    std::atomic<int> readableJoystick{-1};  // -1: none
    std::atomic<UINT> buttonCount{2};
    std::atomic<UINT> buttons{0};
    // The two bytes of one poll's two reads (first in the high byte), set
    // together so a poll never sees half a change.
    std::atomic<uint16_t> bytes{0xF0F0};
    std::atomic<bool> driverPresent{true};
    std::atomic<uint32_t> driverValue{0xF0};
    std::atomic<int> portReads{0};
    std::atomic<uint16_t> lastPort{0};
    // Each poll of the thread (after its first) asks for the joystick's
    // position (joystick mode) or for the kind of Windows (otherwise), once,
    // before it reads anything else and before it hands its handler to the
    // host; counted before the answer is read.
    std::atomic<int> polls{0};
    std::atomic<int> platformAsks{0};
    std::atomic<int> driverReads{0};

    TPlatform Platform() override {
        ++polls;
        ++platformAsks;
        return platform;
    }
    UINT JoystickCount() override { return joysticks; }
    bool JoystickPosition(UINT id, UINT& b) override {
        ++polls;
        if (int(id) != readableJoystick) return false;
        b = buttons;
        return true;
    }
    bool JoystickButtons(UINT id, UINT& n) override {
        if (int(id) != readableJoystick) return false;
        n = buttonCount;
        return true;
    }
    uint8_t ReadPort(uint16_t port) override {
        lastPort = port;
        if (portReads++ % 2 == 0) {
            pair_ = bytes;
            return uint8_t(pair_ >> 8);
        }
        return uint8_t(pair_);
    }
    bool ReadFootSwitchDriver(uint32_t& value) override {
        ++driverReads;
        value = driverValue;
        return driverPresent;
    }

private:
    uint16_t pair_ = 0;  // the polling thread's own
};

struct GamePortTest : ::testing::Test {
    TTestSyncHelper sync;
    TFakeGameApi game;
    THostWindow host;

    void SetUp() override {
        InitDeviceLibrary();
        SetGameApi(&game);
    }
    void TearDown() override {
        CloseOpenDevice();
        SetGameApi(nullptr);
    }
    // Sets the reading and waits for the host to get text, or, when none is
    // expected, until the thread has polled twice more: the first of those
    // polls read the new setting and the second began only once the first
    // one's handler had run here.
    void Expect(const std::function<void()>& set, const char* text, int32_t state) {
        host.Clear();
        set();
        if (text[0]) {
            ASSERT_TRUE(PumpUntil([&] { return !host.Texts().empty(); })) << text;
            EXPECT_EQ(host.Texts(), Texts{text});
        } else {
            const int polls = game.polls;
            ASSERT_TRUE(PumpUntil([&] { return game.polls >= polls + 2; }));
            EXPECT_EQ(host.Texts(), Texts{});
        }
        EXPECT_EQ(StatusOfDevice(), state) << text;
    }
};

TEST_F(GamePortTest, Windows9xPortBytes) {
    game.platform = TGameApi::TPlatform::Win9x;
    const std::set<DWORD> before = ThreadsOfProcess();
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 200, nullptr), 0);
    const std::set<DWORD> pollers = NewThreads(before);
    EXPECT_EQ(game.lastPort.load(), 0x201);  // "FSPort" unset: 513
    auto bytes = [&](uint8_t a, uint8_t b) { return [&, a, b] { game.bytes = uint16_t(a << 8 | b); }; };
    // A sum of 4 before any pedal: its text is the one character "4", never sent.
    Expect(bytes(0x04, 0x04), "", 0);
    Expect(bytes(0xD3, 0xD3), "LISTEN-ON", 5);
    Expect(bytes(0xF0, 0xF0), "LISTEN-OFF", 6);
    Expect(bytes(0xD3, 0xE3), "RetVal1 != RetVal2-->211-227", 6);
    Expect(bytes(0xE7, 0xE7), "REW-ON", 1);
    Expect(bytes(0xFF, 0xFF), "REW-OFF", 2);
    Expect(bytes(0xC1, 0xC1), "FF-ON", 3);
    Expect(bytes(0xFE, 0xFE), "FF-OFF", 4);
    Expect(bytes(0x04, 0x04), "", 4);  // a sum of 4: the state's own text again, not sent twice
    EXPECT_EQ(CloseDevice(), 0);
    const int reads = game.portReads;
    EXPECT_FALSE(pollers.empty());
    for (DWORD id : pollers) EXPECT_TRUE(PumpUntil([&] { return ThreadGone(id); }));
    EXPECT_EQ(game.portReads.load(), reads);  // polling stopped
}

TEST_F(GamePortTest, JoystickButtons) {
    game.joysticks = 2;
    game.readableJoystick = 1;  // joystick 0 does not answer
    game.buttonCount = 3;
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 200, nullptr), 0);
    auto press = [&](UINT b) { return [&, b] { game.buttons = b; }; };
    Expect(press(JOY_BUTTON1), "REW-ON", 1);
    Expect(press(0), "REW-OFF", 2);
    Expect(press(JOY_BUTTON1 | JOY_BUTTON2), "FF-ON", 3);
    Expect(press(0), "FF-OFF", 4);
    Expect(press(JOY_BUTTON3), "FF-ON", 3);  // button 3 of a three-button joystick counts 3
    Expect(press(JOY_BUTTON2), "LISTEN-ON", 5);
    Expect(press(JOY_BUTTON2 | JOY_BUTTON3), "", 5);  // sum 5: the state's own text again
    Expect(press(0), "LISTEN-OFF", 6);
}

TEST_F(GamePortTest, WindowsNT4Driver) {
    game.platform = TGameApi::TPlatform::NT4;
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 200, nullptr), 0);
    Expect([&] { game.driverValue = 0xE5; }, "REW-ON", 1);
    Expect([&] { game.driverValue = 0xF0; }, "REW-OFF", 2);
    Expect([&] { game.driverValue = 0xC0; }, "FF-ON", 3);
    Expect([&] { game.driverValue = 0x35; }, "", 3);
    // The driver gone: the polling ends and the device reports nothing more.
    // The driver is read by the handler on this thread: once the read is
    // counted here, the handler has run.
    host.Clear();
    const int reads = game.driverReads;
    game.driverPresent = false;
    ASSERT_TRUE(PumpUntil([&] { return game.driverReads > reads; }));
    EXPECT_EQ(host.Texts(), Texts{});
    EXPECT_EQ(StatusOfDevice(), 3);
    EXPECT_EQ(CloseDevice(), 0);
}

TEST_F(GamePortTest, NothingToPollAnswersOne) {
    // Windows NT 5 or later without a joystick: the thread ends at once.
    EXPECT_EQ(OpenDevice("COM1", host.Handle(), 200, nullptr), 1);
    EXPECT_EQ(StatusOfDevice(), 0);
    EXPECT_EQ(CloseDevice(), 0);
    // A joystick that stops answering leaves joystick mode; on this system
    // nothing else is left to poll.
    game.joysticks = 1;
    game.readableJoystick = 0;
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 200, nullptr), 0);
    EXPECT_EQ(OpenDevice("COM1", host.Handle(), 200, nullptr), 1);  // polling already
    const int asks = game.platformAsks;
    game.readableJoystick = -1;
    // Out of joystick mode the thread asks which Windows this is, and finds
    // nothing to poll there.
    ASSERT_TRUE(PumpUntil([&] { return game.platformAsks > asks; }));
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_EQ(OpenDevice("COM1", host.Handle(), 200, nullptr), 1);
}

// A host that closes the device, or opens another code, in answer to a pedal
// text: the polling thread waits for that very text, so the close must not
// wait for it. The thread ends once the text is answered and frees itself.
TEST_F(GamePortTest, ClosingFromAPedalTextLeavesNothingBehind) {
    game.joysticks = 1;
    game.readableJoystick = 0;
    struct Case {
        const char* what;
        std::function<int32_t()> nested;
        int32_t result;
    } cases[] = {
        {"close", [] { return CloseDevice(); }, 0},
        {"open of another code", [&] { return OpenDevice("", host.Handle(), 104, nullptr); }, -1},
    };
    for (const Case& c : cases) {
        const std::set<DWORD> before = ThreadsOfProcess();
        ASSERT_EQ(OpenDevice("COM1", host.Handle(), 200, nullptr), 0) << c.what;
        const std::set<DWORD> pollers = NewThreads(before);
        std::vector<int32_t> nested;
        host.Clear();
        host.onText = [&](const std::string&) {
            if (nested.empty()) nested.push_back(c.nested());
        };
        game.buttons = JOY_BUTTON1;
        ASSERT_TRUE(PumpUntil([&] { return !host.Texts().empty(); })) << c.what;
        host.onText = nullptr;
        EXPECT_EQ(nested, std::vector<int32_t>{c.result}) << c.what;
        EXPECT_FALSE(LFH109Game::IsOpen()) << c.what;
        for (DWORD id : pollers) EXPECT_TRUE(PumpUntil([&] { return ThreadGone(id); })) << c.what;
        EXPECT_EQ(TStoppableWorker::Alive(), 0) << c.what;
        EXPECT_EQ(host.Texts(), Texts{"REW-ON"}) << c.what;
        game.buttons = 0;
        InitDeviceLibrary();
    }
}

TEST(CloseOnlyCode, Code104) {
    THostWindow host;
    InitDeviceLibrary();
    EXPECT_EQ(OpenDevice("COM1", host.Handle(), 104, nullptr), -1);
    EXPECT_EQ(DeviceCode, 104);
    EXPECT_EQ(StatusOfDevice(), 0);
    HostWindow = host.Handle();
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_EQ(HostWindow, nullptr);
    EXPECT_EQ(StatusOfDevice(), 0);
}

}  // namespace
