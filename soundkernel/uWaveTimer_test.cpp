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
    Sleep(20);  // a tick already running ends
    const double position = KernelClock().position.load();
    EXPECT_GE(position, 50.0);
    EXPECT_EQ(std::fmod(position, 5.0), 0.0);
    EXPECT_EQ(KernelClock().accumulated.load(), position);
    // A returned buffer takes back what the timer added.
    KernelClock().TakeBackAccumulated();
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
    EXPECT_TRUE(KillTimer(timer.Window(), TTimer::kTimerId));
}

}  // namespace
}  // namespace vl
