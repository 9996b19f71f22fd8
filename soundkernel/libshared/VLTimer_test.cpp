/*
 * Tests that TTimer arms its window timer only when it is enabled with a nonzero interval and a
 * callback, that it ticks on its creating thread, and that it survives a throwing callback.
 * Further tests check that TVLTimer calls back on its own thread and only while enabled, and that
 * its enabled state is a flag, not a count. The last two check that freeing a TVLTimer neither
 * deadlocks while its callback waits for the freeing thread nor hangs when done from its own
 * callback. PumpUntil keeps messages flowing while a test waits.
 */
#include "soundkernel/libshared/VLTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/testing/Pump.h"

namespace vl {
namespace {

using test::PumpUntil;

// KillTimer succeeds only for a window timer that exists.
bool HasWindowTimer(const TTimer& t) { return KillTimer(t.Window(), TTimer::kTimerId) != 0; }

TEST(TTimer, ArmsOnlyWhenEnabledWithIntervalAndCallback) {
    struct Case {
        bool enabled;
        UINT interval;
        bool callback;
        bool armed;
    };
    // The first row has all three arming conditions; each later row leaves exactly one of them
    // out.
    const Case cases[] = {
        {true, 50, true, true},
        {true, 0, true, false},
        {true, 50, false, false},
        {false, 50, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << " " << c.interval << " " << c.callback);
        TTimer t;
        ASSERT_TRUE(IsWindow(t.Window()));
        t.SetInterval(c.interval);
        if (c.callback) t.SetOnTimer([] {});
        t.SetEnabled(c.enabled);
        // HasWindowTimer kills any timer it finds, so it is checked only once per case.
        EXPECT_EQ(HasWindowTimer(t), c.armed);
    }
}

TEST(TTimer, TicksOnTheCreatingThreadAndSwallowsErrors) {
    TTimer t;
    t.SetInterval(10);
    int ticks = 0;
    DWORD ranOn = 0;
    t.SetOnTimer([&] {
        ranOn = GetCurrentThreadId();
        // The first tick throws; reaching three ticks shows that the throw was swallowed and the
        // timer kept running.
        if (++ticks == 1) throw std::runtime_error("first tick fails");
    });
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 3; }));
    EXPECT_EQ(ranOn, GetCurrentThreadId());
    t.SetEnabled(false);
    EXPECT_FALSE(HasWindowTimer(t));
}

TEST(TVLTimer, CallsBackOnItsOwnThreadWhileEnabled) {
    TVLTimer t;
    EXPECT_FALSE(t.Enabled());
    std::atomic<int> ticks{0};
    std::atomic<DWORD> ranOn{0};
    t.SetInterval(5);
    t.SetOnTimer([&] {
        ranOn = GetCurrentThreadId();
        ++ticks;
    });
    Sleep(50);
    EXPECT_EQ(ticks.load(), 0) << "a timer created disabled must not tick";
    t.SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 5; }));
    EXPECT_NE(ranOn.load(), GetCurrentThreadId());
}

TEST(TVLTimer, EnablingTwiceIsUndoneByOneDisable) {
    TVLTimer t;
    std::atomic<int> ticks{0};
    t.SetInterval(5);
    t.SetOnTimer([&] { ++ticks; });
    t.SetEnabled(true);
    t.SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }));
    t.SetEnabled(false);
    Sleep(30);  // a callback that was already running finishes
    const int parked = ticks;
    Sleep(200);  // 40 periods: a thread resumed twice would still be ticking
    // One extra tick is allowed for a callback that had already passed the running check before
    // the disable.
    EXPECT_LE(ticks.load(), parked + 1);
    t.SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= parked + 2; }));
}

TEST(TVLTimer, FreeingWhileTheCallbackWaitsForTheHostDoesNotDeadlock) {
    TSyncHelper helper;
    std::atomic<int> ticks{0};
    auto* t = new TVLTimer;
    t->SetInterval(5);
    // The callback waits for the host thread, which is about to free the timer.
    t->SetOnTimer([&] { Synchronize([&] { ++ticks; }); });
    t->SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return ticks >= 2; }));
    helper.SetWakeOnRequest(false);  // let a request be pending while we free
    // The destructor pumps while it waits, so the callback's pending Synchronize can complete and
    // the thread can end.
    delete t;
    SUCCEED();
}

TEST(TVLTimer, MayBeFreedFromItsOwnCallback) {
    std::atomic<TVLTimer*> t{new TVLTimer};
    std::atomic<bool> freed{false};
    t.load()->SetInterval(5);
    t.load()->SetOnTimer([&] {
        // exchange lets exactly one callback claim the pointer, so a tick that comes after the
        // free cannot delete the timer again.
        TVLTimer* self = t.exchange(nullptr);
        if (self) {
            delete self;
            freed = true;
        }
    });
    t.load()->SetEnabled(true);
    EXPECT_TRUE(PumpUntil([&] { return freed.load(); }));
}

}  // namespace
}  // namespace vl
