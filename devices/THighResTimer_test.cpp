// The high-resolution timer and the record key's hold timer built on it:
// ticks run on the timer's own thread, start and stop are announced once,
// a changed period takes effect while running, and disabling joins the thread.
#include "devices/THighResTimer.h"
#include "devices/TRecInsTimer.h"
#include "devices/testing/TestHost.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace vl::dev;
using namespace vl::dev::testing;

TEST(THighResTimer, TicksOnItsOwnThreadUntilDisabled) {
    TTestSyncHelper sync;
    THighResTimer t;
    EXPECT_FALSE(t.Enabled());
    EXPECT_EQ(t.Accuracy(), 0u);
    EXPECT_EQ(t.MinimumAccuracy(), 1u);  // a Windows NT system
    EXPECT_EQ(t.Resolution(), t.MinimumAccuracy());
    EXPECT_FALSE(t.UseTSC());
    EXPECT_GT(t.CountsPerMicrosecond(), 0.0);

    std::atomic<int> ticks{0};
    std::atomic<DWORD> tickThread{0};
    int starts = 0, stops = 0;
    t.OnTimer = [&] {
        tickThread = GetCurrentThreadId();
        ++ticks;
    };
    t.OnStart = [&] { ++starts; };
    t.OnStop = [&] { ++stops; };
    t.SetResolution(5);
    EXPECT_GT(t.PeriodCounts(), 0);
    t.SetEnabled(true);
    t.SetEnabled(true);
    EXPECT_EQ(starts, 1);
    ASSERT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    EXPECT_NE(tickThread.load(), GetCurrentThreadId());
    EXPECT_NE(t.Thread()->LastCounter(), 0);

    t.SetResolution(20);
    const int before = ticks;
    ASSERT_TRUE(PumpUntil([&] { return ticks >= before + 2; }));

    const DWORD id = t.Thread()->ThreadId();
    t.SetEnabled(false);
    EXPECT_EQ(stops, 1);
    EXPECT_TRUE(ThreadGone(id));
    const int after = ticks;
    vl::dev::testing::PumpFor(60);
    EXPECT_EQ(ticks, after);
}

TEST(TRecInsTimer, CountsFiftyPerTickWhileEnabled) {
    TTestSyncHelper sync;
    auto hold = MakeRecInsTimer();
    EXPECT_FALSE(hold->Enabled());
    hold->SetEnabled(true);
    ASSERT_TRUE(PumpUntil([&] { return hold->holdCounter >= 150; }));
    hold->SetEnabled(false);
    const int32_t counted = hold->holdCounter;
    EXPECT_EQ(counted % TRecInsTimer::kTickMs, 0);
    vl::dev::testing::PumpFor(120);
    EXPECT_EQ(hold->holdCounter, counted);
}

}  // namespace
