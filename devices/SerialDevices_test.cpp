// Codes 0, 3 and 4 through the dispatcher over the scripted port: the
// inverted modem lines of the foot switches, the batch rule of the LFH 109,
// the microphone's bytes (two in one read), opening another code while one
// is open, and closing.
#include "devices/G536ComPort.h"
#include "devices/OlympusQ24.h"
#include "devices/PhillipsLFH109.h"
#include "devices/TComThread.h"
#include "devices/TSerialDeviceSlot.h"
#include "devices/testing/FakeCommApi.h"
#include "devices/testing/TestHost.h"
#include "devices/uVAR.h"
#include "devices/uVlDevice.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vl::dev;
using namespace vl::dev::testing;
using Texts = std::vector<std::string>;

struct SerialDeviceTest : ::testing::Test {
    TTestSyncHelper sync;
    TFakeCommApi api;
    THostWindow host;

    void SetUp() override {
        InitDeviceLibrary();
        SetCommApi(&api);
    }
    void TearDown() override {
        CloseOpenDevice();
        SetCommApi(nullptr);
    }
    // Pushes one wait and pumps until its dispatch (on this thread, through
    // the synchronize helper) is over: the event thread waits again only then.
    void Deliver(const std::function<void()>& push) {
        ASSERT_TRUE(PumpUntil([&] { return api.WaitCalls() > 0; }));
        const int before = api.WaitCalls();
        push();
        ASSERT_TRUE(PumpUntil([&] { return api.WaitCalls() > before; }));
    }
    void Wait(DWORD mask, DWORD lines) {
        Deliver([&] { api.PushWait(mask, lines); });
    }
};

// Each step: the lines that changed in one wait, the modem lines after it,
// the text the host receives (none: "") and the state word.
struct LineStep {
    DWORD changed;
    DWORD lines;
    const char* text;
    int32_t state;
};

TEST_F(SerialDeviceTest, Code0PedalsPullTheirLinesLow) {
    ASSERT_EQ(OpenDevice("com5", host.Handle(), 0, nullptr), 0);
    EXPECT_EQ(api.LastPath(), "\\\\.\\COM5");
    EXPECT_EQ(StatusOfDevice(), 0);
    DCB d = api.LastState();
    EXPECT_EQ(d.fDtrControl, DWORD(DTR_CONTROL_ENABLE));
    EXPECT_EQ(d.fRtsControl, DWORD(RTS_CONTROL_DISABLE));
    EXPECT_EQ(d.fNull, 1u);
    const LineStep steps[] = {
        {EV_CTS, MS_DSR_ON | MS_RLSD_ON, "REW-ON", 1},
        {EV_CTS, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON, "REW-OFF", 2},
        {EV_RLSD, MS_CTS_ON | MS_DSR_ON, "FF-ON", 3},
        {EV_RLSD, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON, "FF-OFF", 4},
        {EV_DSR, MS_CTS_ON | MS_RLSD_ON, "LISTEN-ON", 5},
        {EV_DSR, MS_CTS_ON | MS_RLSD_ON, "", 5},  // the same event again: no text, same word
        {EV_DSR, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON, "LISTEN-OFF", 6},
    };
    for (const auto& s : steps) {
        host.Clear();
        Wait(s.changed, s.lines);
        EXPECT_EQ(host.Texts(), s.text[0] ? Texts{s.text} : Texts{}) << s.text;
        EXPECT_EQ(StatusOfDevice(), s.state) << s.text;
    }
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_EQ(StatusOfDevice(), 0);
    EXPECT_FALSE(api.PortOpen());
    EXPECT_EQ(HostWindow, nullptr);
}

TEST_F(SerialDeviceTest, Code3ReadsDsrWithCtsAsFastForward) {
    ASSERT_EQ(OpenDevice("COM6", host.Handle(), 3, nullptr), 0);
    const LineStep steps[] = {
        {EV_DSR, 0, "REW-ON", 1},
        {EV_DSR, MS_DSR_ON, "REW-OFF", 2},
        {EV_DSR | EV_CTS, 0, "FF-ON", 3},  // both in one batch: FF only
        {EV_DSR | EV_CTS, MS_DSR_ON | MS_CTS_ON, "FF-OFF", 4},
        {EV_RLSD, 0, "FF-ON", 3},
        {EV_RLSD, MS_RLSD_ON, "FF-OFF", 4},
        {EV_CTS, 0, "LISTEN-ON", 5},
        {EV_CTS, MS_CTS_ON, "LISTEN-OFF", 6},
    };
    for (const auto& s : steps) {
        host.Clear();
        Wait(s.changed, s.lines);
        EXPECT_EQ(host.Texts(), Texts{s.text}) << s.text;
        EXPECT_EQ(StatusOfDevice(), s.state) << s.text;
    }
    EXPECT_EQ(CloseDevice(), 0);
}

TEST_F(SerialDeviceTest, Code4HandlesEveryByteOfARead) {
    ASSERT_EQ(OpenDevice("com8", host.Handle(), 4, nullptr), 0);
    DCB d = api.LastState();
    EXPECT_EQ(d.BaudRate, 1200u);
    EXPECT_EQ(d.fRtsControl, DWORD(RTS_CONTROL_HANDSHAKE));
    EXPECT_EQ(d.fOutxCtsFlow, 1u);
    struct { std::vector<uint8_t> bytes; Texts texts; } steps[] = {
        {{0x81, 0x80}, {"REW-ON", "REW-OFF"}},  // two bytes, one read
        {{0x80}, {}},                          // repeated byte
        {{0x82, 0x17, 0x80}, {"FF-ON", "FF-OFF"}},  // a lamp byte is no key state
        {{0x83}, {"LISTEN-ON"}},
        {{0x80, 0x86, 0x80}, {"LISTEN-OFF"}},
    };
    for (const auto& s : steps) {
        host.Clear();
        Deliver([&] { api.PushReceived(s.bytes); });
        EXPECT_EQ(api.InputPending(), 0u);
        EXPECT_EQ(host.Texts(), s.texts) << vl::dev::testing::Hex(s.bytes);
    }
    EXPECT_EQ(StatusOfDevice(), 0);  // this microphone never sets the state word
    EXPECT_EQ(CloseDevice(), 0);
}

TEST_F(SerialDeviceTest, RefusalsAndFailures) {
    EXPECT_EQ(OpenDevice("COM1", nullptr, 0, nullptr), 1);
    api.Fail("Open", ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenDevice("COM1", host.Handle(), 3, nullptr), 2);
    api.Fail("Open", 0);
    api.Fail("SetCommState", ERROR_INVALID_PARAMETER);
    EXPECT_EQ(OpenDevice("COM1", host.Handle(), 4, nullptr), 2);
    EXPECT_FALSE(api.PortOpen());
    api.Fail("SetCommState", 0);
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 0, nullptr), 0);
    EXPECT_EQ(OpenDevice("COM1", host.Handle(), 0, nullptr), 1);  // already open
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_EQ(CloseDevice(), 0);  // nothing open any more
}

// A host that closes the device in answer to one of its texts: the event
// thread waits for that very text, so the close answers 3 at once and leaves
// the device open; a close after the text works.
TEST_F(SerialDeviceTest, CloseFromTheHostsTextHandler) {
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 0, nullptr), 0);
    std::vector<int32_t> results;
    host.onText = [&](const std::string&) { results.push_back(CloseDevice()); };
    Wait(EV_CTS, 0);
    host.onText = nullptr;
    EXPECT_EQ(results, std::vector<int32_t>{3});
    EXPECT_TRUE(OlympusQ24::IsOpen());
    EXPECT_EQ(CloseDevice(), 0);
    EXPECT_FALSE(api.PortOpen());
}

TEST_F(SerialDeviceTest, OpeningAnotherCodeClosesTheOpenDevice) {
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 0, nullptr), 0);
    const DWORD firstThread = OlympusQ24::Current()->Port().EventThread()->ThreadId();
    ASSERT_EQ(OpenDevice("COM2", host.Handle(), 3, nullptr), 0);
    EXPECT_FALSE(OlympusQ24::IsOpen());
    EXPECT_TRUE(PhillipsLFH109::IsOpen());
    EXPECT_EQ(api.OpenCount(), 2);
    EXPECT_EQ(api.CloseCount(), 1);
    HANDLE h = OpenThread(SYNCHRONIZE, FALSE, firstThread);
    EXPECT_TRUE(h == nullptr || WaitForSingleObject(h, 0) == WAIT_OBJECT_0);
    if (h) CloseHandle(h);
    // An unknown code closes it as well, and answers -1.
    EXPECT_EQ(OpenDevice("COM2", host.Handle(), 5, nullptr), -1);
    EXPECT_FALSE(PhillipsLFH109::IsOpen());
    EXPECT_FALSE(api.PortOpen());
}

// An unplugged USB serial adapter: the port's event waits start failing and
// the event thread gives up. The host is told, the state word shows it, and
// the device still closes (and opens again) as usual.
TEST_F(SerialDeviceTest, PortThatStopsAnsweringIsReported) {
    for (int32_t code : {0, 3, 4}) {
        host.Clear();
        const int waits = api.WaitCalls();
        ASSERT_EQ(OpenDevice("com7", host.Handle(), code, nullptr), 0) << code;
        ASSERT_TRUE(PumpUntil([&] { return api.WaitCalls() > waits; }));
        const size_t before = host.Texts().size();
        api.Fail("WaitCommEvent", ERROR_BAD_COMMAND);
        api.PushWait(EV_RING, 0);  // ends the wait under way; the next ones fail
        ASSERT_TRUE(PumpUntil([&] { return host.Texts().size() > before; })) << code;
        EXPECT_EQ(host.Texts().back(), "DisConnected Device: COM7") << code;
        EXPECT_EQ(StatusOfDevice(), int32_t(kDeviceLostState)) << code;
        api.Fail("WaitCommEvent", 0);
        EXPECT_EQ(CloseDevice(), 0) << code;
        EXPECT_FALSE(api.PortOpen()) << code;
        EXPECT_EQ(StatusOfDevice(), 0) << code;
    }
}

}  // namespace
