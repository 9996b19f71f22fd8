/*
 * Tests that the 5 ms timer, once made current and enabled, adds to the kernel clock's position
 * and accumulated milliseconds alike in 5 ms steps until disabled, and that the 100 ms timer has a
 * window timer only while enabled.
 */
#include "soundkernel/uWaveTimer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "soundkernel/uKernelState.h"

namespace vl {
namespace {

TEST(TWaveTimer, AdvancesTheKernelClockInFiveMillisecondSteps) {
    KernelClock().Reset();
    TWaveTimer timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 5u);
    SetCurrentWaveTimer(&timer);
    EnableKernelWaveTimer(true);
    EXPECT_TRUE(timer.Enabled());
    const DWORD start = GetTickCount();
    while (KernelClock().accumulated.load() < 50.0 && GetTickCount() - start < 20000) Sleep(10);
    EnableKernelWaveTimer(false);
    SetCurrentWaveTimer(nullptr);
    EXPECT_FALSE(timer.Enabled());
    // A tick already running ends; then both values hold still.
    double position = 0.0;
    double accumulated = -1.0;
    // Starting the two values apart makes the loop read at least once; it ends when two reads
    // agree or after about two seconds.
    for (int i = 0; i < 200 && accumulated != position; ++i) {
        Sleep(10);
        position = KernelClock().position.load();
        accumulated = KernelClock().accumulated.load();
    }
    EXPECT_GE(position, 50.0);
    EXPECT_EQ(std::fmod(position, 5.0), 0.0);
    EXPECT_EQ(accumulated, position) << "the timer adds to both alike";
    // A returned buffer takes back what the timer added.
    KernelClock().TakeBackAccumulated();
    // Because accumulated equalled position, taking it back brings position to zero.
    EXPECT_EQ(KernelClock().position.load(), 0.0);
    EnableKernelWaveTimer(true);  // without a current timer: nothing happens
}

TEST(TWaveTimerPR, IsAHundredMillisecondTimerCreatedDisabled) {
    TWaveTimerPR timer;
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 100u);
    timer.SetOnTimer([] {});
    EXPECT_FALSE(KillTimer(timer.Window(), TTimer::kTimerId)) << "disabled: no window timer";
    timer.SetEnabled(true);
    // A successful KillTimer shows that enabling set the window timer, and it also removes that
    // timer.
    EXPECT_TRUE(KillTimer(timer.Window(), TTimer::kTimerId));
}

}  // namespace
}  // namespace vl
