// The raw-serial Grundig microphone (code 1) over the scripted port: bytes
// read together are handled one by one in order, the read runs in the worker
// thread, a failing read does not spin, and closing writes the lamp-off byte.
#include "devices/G536Raw.h"
#include "devices/testing/FakeCommApi.h"
#include "devices/testing/TFakeRecInsTimer.h"
#include "devices/testing/TestHost.h"
#include "devices/uVAR.h"
#include "devices/uVlDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace vl::dev;
using namespace vl::dev::testing;
using Texts = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Each test starts with the device open on COM9 over the scripted port and ends with a close. The
// timer's ownership moves into Open, so clock is only a view of it and is valid only while the
// device stays open.
struct G536RawTest : ::testing::Test {
    TTestSyncHelper sync;
    TFakeCommApi api;
    THostWindow host;
    TFakeRecInsTimer* clock = nullptr;

    void SetUp() override {
        InitDeviceLibrary();
        auto c = std::make_unique<TFakeRecInsTimer>();
        clock = c.get();
        // Open answers 0 on success. The ASSERT in SetUp stops the test before its body when the
        // device did not open.
        ASSERT_EQ(G536Raw::Open("COM9", host.Handle(), api, std::move(c)), 0);
    }
    void TearDown() override { G536Raw::Close(); }

    // Feeds bytes that one read returns together, and waits until all are handled.
    void Feed(const Bytes& bytes) {
        // The target is taken before the bytes are queued, so it is the earlier count plus this
        // batch. For example, with 4 bytes already handled, feeding two bytes waits for 6.
        const uint32_t target = G536Raw::Current()->BytesHandled() + static_cast<uint32_t>(bytes.size());
        api.AddInput(bytes);
        // PumpUntil runs this thread's messages while it waits, because the handled bytes reach
        // the host on this thread.
        ASSERT_TRUE(PumpUntil([&] { return G536Raw::Current()->BytesHandled() >= target; }));
    }
};

TEST_F(G536RawTest, OpenSetsUpThePort) {
    // Open prefixes the port name with the device namespace, so "COM9" is opened as shown here.
    EXPECT_EQ(api.LastPath(), "\\\\.\\COM9");
    EXPECT_FALSE(api.OverlappedOpen());
    EXPECT_EQ(api.InQueueSize(), 256u);
    DCB d = api.LastState();
    EXPECT_EQ(d.BaudRate, 1200u);
    EXPECT_EQ(d.ByteSize, 8);
    EXPECT_EQ(d.Parity, NOPARITY);
    EXPECT_EQ(d.StopBits, ONESTOPBIT);
    COMMTIMEOUTS t = api.LastTimeouts();
    EXPECT_EQ(t.ReadTotalTimeoutConstant, 10u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 10u);
    // A second Open while the port is open answers 1 and leaves the first one in place.
    EXPECT_EQ(G536Raw::Open("COM9", host.Handle(), api), 1);  // already open
}

TEST_F(G536RawTest, TwoBytesInOneReadAreTwoEvents) {
    Feed({0x81, 0x83});
    // 0x81 alone produced a pair of texts, and 0x83 produced the next pair, so each byte of one
    // read is handled on its own, in order.
    EXPECT_EQ(host.Texts(), (Texts{"REW-ON", "REW-OFF 1", "LISTEN-ON 1", "LISTEN-OFF 1"}));
    Feed({0x8C, 0x80, 0x86, 0x83});  // EOL, stop, record key, play: all in one read
    // The record key went down at stop and the slider to play at once: held
    // 0 ms, so record is selected and announced.
    EXPECT_EQ(host.Texts(), (Texts{"REW-ON", "REW-OFF 1", "LISTEN-ON 1", "LISTEN-OFF 1", "EOL-ON", "EOL-OFF 0",
                                   "RECORD-ON 1", "RECORD-OFF 1"}));
    // PreviousEvent is the last byte handled, 0x83, which is the last of the four read together.
    EXPECT_EQ(PreviousEvent, 0x83u);
    EXPECT_TRUE(G536Raw::Current()->RecordFlag());
    // Up to here only the lamp-on byte has been written.
    EXPECT_EQ(api.Written(), Bytes{G536Raw::kLampOn});
}

TEST_F(G536RawTest, ReadsRunOnTheWorkerAndBytesOnTheHost) {
    // The reader's thread id differs from this thread, so reads run on a separate worker.
    const DWORD reader = G536Raw::Current()->ReadThread()->ThreadId();
    EXPECT_NE(reader, GetCurrentThreadId());
    Feed({0x82});
    // host.Threads() holds one entry, and it is this thread: a byte read on the worker reaches the
    // host on the host's thread.
    ASSERT_EQ(host.Threads().size(), 1u);
    EXPECT_EQ(host.Threads()[0], GetCurrentThreadId());
}

TEST_F(G536RawTest, FailingReadsBackOffAndEnd) {
    // From now on every Read fails. The worker must end rather than retry without pause.
    api.Fail("Read", ERROR_BAD_COMMAND);
    ASSERT_TRUE(PumpUntil([&] { return G536Raw::Current()->ReadThread()->Ended(); }));
    // Close still answers 0 after the reader has ended, and the lamp-off byte is the only byte
    // written.
    EXPECT_EQ(G536Raw::Close(), 0);
    EXPECT_EQ(api.Written(), Bytes{G536Raw::kLampOff});
}

TEST_F(G536RawTest, LampBytesFromTheHostAndAtClose) {
    G536Raw::SetMicState("\x17");
    G536Raw::SetMicState("ON");
    G536Raw::SetMicState("\x18x");
    G536Raw::SetMicState("\x18");
    // Only the one-character texts were written. "ON" and the two-character text were not.
    EXPECT_EQ(api.Written(), (Bytes{0x17, 0x18}));
    const DWORD reader = G536Raw::Current()->ReadThread()->ThreadId();
    EXPECT_EQ(G536Raw::Close(), 0);
    EXPECT_FALSE(G536Raw::IsOpen());
    // Close added one more byte after the two the host sent.
    EXPECT_EQ(api.Written(), (Bytes{0x17, 0x18, 0x18}));
    EXPECT_FALSE(api.PortOpen());
    // The reader thread is either gone (no handle) or already signalled, so Close waited for it to
    // end.
    HANDLE h = OpenThread(SYNCHRONIZE, FALSE, reader);
    EXPECT_TRUE(h == nullptr || WaitForSingleObject(h, 0) == WAIT_OBJECT_0);
    if (h) CloseHandle(h);
    // Close clears the shared host window.
    EXPECT_EQ(HostWindow, nullptr);
    G536Raw::SetMicState("\x17");  // nothing open: ignored
    EXPECT_EQ(api.Written().size(), 3u);
}

TEST_F(G536RawTest, CloseFromTheHostsTextHandler) {
    std::vector<int32_t> results;
    // The handler calls Close while one of the device's texts is being delivered.
    host.onText = [&](const std::string&) { results.push_back(G536Raw::Close()); };
    Feed({0x81});
    host.onText = nullptr;
    // That nested Close answered 3 and left the device open, with no lamp byte written.
    EXPECT_EQ(results, std::vector<int32_t>{3});
    ASSERT_TRUE(G536Raw::IsOpen());
    EXPECT_TRUE(api.Written().empty());
    EXPECT_EQ(G536Raw::Close(), 0);
    EXPECT_EQ(api.Written(), Bytes{G536Raw::kLampOff});
}

TEST_F(G536RawTest, SetupFailuresAnswerTwo) {
    G536Raw::Close();
    // Each setup step fails in turn. Open answers 2, nothing stays open and the port is closed.
    // Fail(s, 0) clears that step's failure before the next one.
    const char* steps[] = {"Open", "SetupComm", "GetCommState", "SetCommState", "SetCommTimeouts"};
    for (const char* s : steps) {
        api.Fail(s, ERROR_GEN_FAILURE);
        EXPECT_EQ(G536Raw::Open("COM9", host.Handle(), api, std::make_unique<TFakeRecInsTimer>()), 2) << s;
        EXPECT_FALSE(G536Raw::IsOpen()) << s;
        EXPECT_FALSE(api.PortOpen()) << s;
        api.Fail(s, 0);
    }
    // A null host window makes Open answer 1.
    EXPECT_EQ(G536Raw::Open("COM9", nullptr, api, std::make_unique<TFakeRecInsTimer>()), 1);
}

}  // namespace
