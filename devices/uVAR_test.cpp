// The texts a host window receives: device events de-duplicated per device
// session, every other text as it comes, all of them delivered on the host
// thread whatever thread sent them.
#include "devices/DeviceEvents.h"
#include "devices/testing/TestHost.h"
#include "devices/uVAR.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace vl::dev;
using namespace vl::dev::testing;

struct SenderTest : ::testing::Test {
    TTestSyncHelper sync;
    THostWindow host;
    void SetUp() override { BeginDeviceSession(host.Handle()); }
    void TearDown() override { BeginDeviceSession(nullptr); }
};

TEST(DeviceEvents, TextsAndStateWords) {
    struct { TDeviceEvent e; const char* text; uint32_t word; } rows[] = {
        {TDeviceEvent::RewOn, "REW-ON", 1},          {TDeviceEvent::RewOff, "REW-OFF", 2},
        {TDeviceEvent::FfOn, "FF-ON", 3},            {TDeviceEvent::FfOff, "FF-OFF", 4},
        {TDeviceEvent::ListenOn, "LISTEN-ON", 5},    {TDeviceEvent::ListenOff, "LISTEN-OFF", 6},
        {TDeviceEvent::EolOn, "EOL-ON", 10},         {TDeviceEvent::EolOff, "EOL-OFF", 20},
        {TDeviceEvent::RecordOn, "RECORD-ON", 30},   {TDeviceEvent::RecordOff, "RECORD-OFF", 40},
        {TDeviceEvent::InsOvwrOn, "INS/OVWR-ON", 50}, {TDeviceEvent::InsOvwrOff, "INS/OVWR-OFF", 60},
        {TDeviceEvent::IndexOn, "INDEX-ON", 70},     {TDeviceEvent::IndexOff, "INDEX-OFF", 80},
    };
    for (const auto& r : rows) {
        EXPECT_STREQ(EventText(r.e), r.text);
        EXPECT_EQ(EventStateWord(r.e), r.word) << r.text;
        TDeviceEvent parsed{};
        ASSERT_TRUE(ParseEventText(EventTextWithSlider(r.e, 1), parsed)) << r.text;
        EXPECT_EQ(parsed, r.e);
    }
    EXPECT_EQ(EventTextWithSlider(TDeviceEvent::ListenOff, 0), "LISTEN-OFF 0");
    TDeviceEvent parsed{};
    EXPECT_FALSE(ParseEventText("PROGRESS", parsed));
}

// Each row sends texts in one device session and names what the host gets.
TEST_F(SenderTest, SenderTable) {
    const std::string longPath = "C:\\" + std::string(297, 'p');  // 300 characters
    ASSERT_EQ(longPath.size(), 300u);
    struct Row {
        const char* name;
        std::vector<std::string> sent;
        std::vector<std::string> received;
    } rows[] = {
        {"repeat", {"FF-ON", "FF-ON"}, {"FF-ON"}},
        {"alternate", {"FF-ON", "FF-OFF", "FF-ON"}, {"FF-ON", "FF-OFF", "FF-ON"}},
        {"one character", {"4", "", "REW-ON"}, {"REW-ON"}},
        {"slider suffix counts", {"LISTEN-ON 1", "LISTEN-ON 0", "LISTEN-ON 0"}, {"LISTEN-ON 1", "LISTEN-ON 0"}},
    };
    for (const auto& r : rows) {
        BeginDeviceSession(host.Handle());
        host.Clear();
        for (const auto& t : r.sent) SendDeviceEvent(t);
        EXPECT_EQ(host.Texts(), r.received) << r.name;
    }

    // No host window: nothing is sent, and the dropped text is not remembered.
    BeginDeviceSession(nullptr);
    EXPECT_EQ(SendDeviceEvent("REW-ON"), 0);
    EXPECT_TRUE(LastEventText.empty());
    HostWindow = host.Handle();
    host.Clear();
    SendDeviceEvent("REW-ON");
    EXPECT_EQ(host.Texts(), std::vector<std::string>{"REW-ON"});

    // A 300-character path arrives whole, both as progress and as an end text.
    host.Clear();
    SendProgress(longPath, "42");
    SendProgress(longPath, "-1");
    ASSERT_EQ(host.Texts().size(), 2u);
    EXPECT_EQ(host.Texts()[0], std::string("PROGRESS\x01") + longPath + "\x01" "42");
    EXPECT_EQ(host.Texts()[1], std::string("PROGRESS\x01") + longPath + "\x01-1");
}

TEST_F(SenderTest, ProgressNeverHidesEventsAndEndTextsAlwaysArrive) {
    SendDeviceEvent("REW-ON");
    SendProgress("C:\\a.wav", "-1");
    SendProgress("C:\\a.wav", "-1");  // a second operation on the same file ends too
    SendDeviceEvent("REW-ON");        // still the same device event: dropped
    SendHostText("REW-ON");           // any other text is not de-duplicated
    std::vector<std::string> want = {"REW-ON", "PROGRESS\x01" "C:\\a.wav\x01-1", "PROGRESS\x01" "C:\\a.wav\x01-1",
                                     "REW-ON"};
    EXPECT_EQ(host.Texts(), want);
    EXPECT_EQ(LastEventText, "REW-ON");
}

TEST_F(SenderTest, OpeningADeviceStartsAFreshHistory) {
    SendDeviceEvent("FF-ON");
    DeviceState = 3;
    PreviousEvent = 0x82;
    BeginDeviceSession(host.Handle());  // what every device open does
    EXPECT_EQ(DeviceState, 0u);
    EXPECT_EQ(PreviousEvent, 0u);
    SendDeviceEvent("FF-ON");
    EXPECT_EQ(host.Texts(), (std::vector<std::string>{"FF-ON", "FF-ON"}));
}

// Texts sent by worker threads reach the window on the host thread, through
// the same de-duplication, one after another.
TEST_F(SenderTest, WorkerTextsArriveOnTheHostThread) {
    const DWORD hostThread = GetCurrentThreadId();
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([i] {
            for (int k = 0; k < 25; ++k) {
                SendHostText("ARRIVAL " + std::to_string(i) + "/" + std::to_string(k));
                SendDeviceEvent("REW-ON");
            }
        });
    }
    ASSERT_TRUE(PumpUntil([&] { return host.Texts().size() >= 101; }));
    for (auto& w : workers) w.join();
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(host.Texts().size(), 101u);  // 100 arrival texts and one REW-ON
    for (DWORD t : host.Threads()) EXPECT_EQ(t, hostThread);
}

TEST(uVAR, TempDirEndsWithBackslash) {
    std::string dir = GetTempDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '\\');
    EXPECT_NE(GetFileAttributesA(dir.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
