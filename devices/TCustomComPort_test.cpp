// The serial port component over the scripted port: opening and its errors,
// the three ways events are delivered, a failing event wait, and closing.
#include "devices/EComPort.h"
#include "devices/TComPort.h"
#include "devices/TComThread.h"
#include "devices/testing/FakeCommApi.h"
#include "devices/testing/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using namespace vl::dev;
using namespace vl::dev::testing;

struct ComPortTest : ::testing::Test {
    TTestSyncHelper sync;
    TFakeCommApi api;
};

TEST_F(ComPortTest, OpenFailuresRaiseTheirCodeAndLeaveThePortClosed) {
    TComPort port(api);
    port.SetPort("COM3");
    api.Fail("Open", ERROR_ACCESS_DENIED);
    try {
        port.Open();
        FAIL() << "opened";
    } catch (const EComPort& e) {
        EXPECT_EQ(e.Code(), CE_OpenFailed);
        EXPECT_STREQ(e.what(), "Unable to open com port (win error code: 5)");
    }
    EXPECT_FALSE(port.Connected());
    api.Fail("Open", 0);

    struct { const char* call; int code; } steps[] = {
        {"SetupComm", CE_SetupComFailed}, {"SetCommState", CE_SetStateFailed}, {"SetCommTimeouts", CE_SetTimeoutsFailed}};
    for (const auto& s : steps) {
        api.Fail(s.call, ERROR_INVALID_PARAMETER);
        try {
            port.Open();
            FAIL() << s.call;
        } catch (const EComPort& e) {
            EXPECT_EQ(e.Code(), s.code) << s.call;
            EXPECT_EQ(e.WinCode(), ERROR_INVALID_PARAMETER);
        }
        EXPECT_FALSE(port.Connected()) << s.call;
        EXPECT_EQ(port.EventThread(), nullptr) << s.call;
        EXPECT_FALSE(api.PortOpen()) << s.call;
        api.Fail(s.call, 0);
    }
    EXPECT_EQ(api.LastPath(), "\\\\.\\COM3");
}

TEST_F(ComPortTest, OpenAppliesSettingsAndChangesWhileConnected) {
    TComPort port(api);
    port.SetPort("COM2");
    port.Open();
    ASSERT_TRUE(port.Connected());
    EXPECT_TRUE(api.OverlappedOpen());
    EXPECT_EQ(api.InQueueSize(), 1024u);
    EXPECT_EQ(api.LastState().BaudRate, 9600u);
    EXPECT_EQ(api.LastTimeouts().WriteTotalTimeoutConstant, 1000u);
    EXPECT_EQ(api.Mask(), EventsToMask(kAllComEvents));
    port.SetBaudRate(TBaudRate::br1200);
    EXPECT_EQ(api.LastState().BaudRate, 1200u);
    TComTimeouts t;
    t.readTotalConstant = 10;
    port.SetTimeouts(t);
    EXPECT_EQ(api.LastTimeouts().ReadTotalTimeoutConstant, 10u);
    try {
        port.SetPort("COM4");
        FAIL();
    } catch (const EComPort& e) {
        EXPECT_EQ(e.Code(), CE_ConnChangeProp);
    }
    port.Close();
    EXPECT_FALSE(api.PortOpen());
}

// One wait reporting CTS and DSR: CTS first, then DSR, both seeing the same
// batch, delivered on the host thread unless the method is "none".
TEST_F(ComPortTest, DeliveryModes) {
    struct { TSyncMethod method; bool onHostThread; } modes[] = {
        {TSyncMethod::smThreadSync, true}, {TSyncMethod::smWindowSync, true}, {TSyncMethod::smNone, false}};
    for (const auto& m : modes) {
        TComPort port(api);
        port.SetSyncMethod(m.method);
        struct Call { char line; bool on; TComEvents batch; DWORD thread; };
        std::vector<Call> calls;
        std::atomic<int> count{0};
        port.OnCTSChange = [&](bool on) {
            calls.push_back({'C', on, port.CurrentEvents(), GetCurrentThreadId()});
            ++count;
        };
        port.OnDSRChange = [&](bool on) {
            calls.push_back({'D', on, port.CurrentEvents(), GetCurrentThreadId()});
            ++count;
        };
        port.Open();
        api.PushWait(EV_DSR | EV_CTS, MS_CTS_ON);
        ASSERT_TRUE(PumpUntil([&] { return count == 2; })) << static_cast<int>(m.method);
        port.Close();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].line, 'C');
        EXPECT_TRUE(calls[0].on);
        EXPECT_EQ(calls[1].line, 'D');
        EXPECT_FALSE(calls[1].on);
        const TComEvents both = EventBit(evCTS) | EventBit(evDSR);
        EXPECT_EQ(calls[0].batch, both);
        EXPECT_EQ(calls[1].batch, both);
        for (const auto& c : calls)
            EXPECT_EQ(c.thread == GetCurrentThreadId(), m.onHostThread) << static_cast<int>(m.method);
    }
}

TEST_F(ComPortTest, ReceivedCharactersAreCountedAndRead) {
    TComPort port(api);
    std::string got;
    port.OnRxChar = [&](int count) {
        std::string s;
        EXPECT_EQ(port.ReadStr(s, count), count);
        got += s;
    };
    port.Open();
    api.PushReceived({'a', 'b', 'c'});
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 3; }));
    EXPECT_EQ(got, "abc");
    port.Close();
}

// A port whose event wait keeps failing (Wine answers "not supported" on a
// pseudo-terminal) is reported a few times with growing pauses, then the
// thread gives up instead of spinning.
TEST_F(ComPortTest, FailingEventWaitBacksOffAndEnds) {
    TComPort port(api);
    api.Fail("WaitCommEvent", ERROR_NOT_SUPPORTED);
    std::vector<std::pair<DWORD, bool>> reports;
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    port.OnWaitFailed = [&](DWORD err, bool ending) {
        EnterCriticalSection(&cs);
        reports.push_back({err, ending});
        LeaveCriticalSection(&cs);
    };
    port.Open();
    const TComThread* thread = port.EventThread();
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return thread->Ended(); }));
    EXPECT_EQ(api.WaitCalls(), TComThread::kMaxWaitFailures);
    ASSERT_EQ(reports.size(), size_t(TComThread::kMaxWaitFailures));
    EXPECT_EQ(reports.front(), std::make_pair(DWORD(ERROR_NOT_SUPPORTED), false));
    EXPECT_TRUE(reports.back().second);
    port.Close();
    EXPECT_FALSE(port.Connected());
    DeleteCriticalSection(&cs);
}

// Closing while a dispatch waits for the host thread: the close runs it (or
// drops it) and joins the thread before the handle goes.
TEST_F(ComPortTest, CloseJoinsTheEventThreadWhilePumping) {
    TComPort port(api);
    int calls = 0;
    port.OnCTSChange = [&](bool) { ++calls; };
    port.Open();
    const DWORD id = port.EventThread()->ThreadId();
    api.PushWait(EV_CTS, 0);
    while (api.PendingWaits() != 0) Sleep(1);  // the thread now waits for the host
    port.Close();
    EXPECT_EQ(port.EventThread(), nullptr);
    EXPECT_TRUE(ThreadGone(id));
    EXPECT_EQ(api.Mask(), 0u);  // the thread cleared the event mask as it ended
    EXPECT_FALSE(api.PortOpen());
    EXPECT_LE(calls, 1);
}

}  // namespace
