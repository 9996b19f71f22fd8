// A library that frees its timer thread and its device objects (with their
// callback threads) in DllMain must unload: its threads end while the loader
// lock is held, so their owners cannot wait for the thread handles alone.
#include <windows.h>

#include <gtest/gtest.h>

#include "soundkernel/libshared/testing/Pump.h"

#include <cstdint>

namespace {

TEST(LibraryUnload, FreesTimerAndDeviceThreadsInsideDllMain) {
    HMODULE module = LoadLibraryA("FakeUnloadLibrary.dll");
    ASSERT_NE(module, nullptr);
    auto start = reinterpret_cast<int32_t(__stdcall*)()>(GetProcAddress(module, "StartObjects"));
    auto stop = reinterpret_cast<void(__stdcall*)()>(GetProcAddress(module, "StopDevices"));
    auto ticks = reinterpret_cast<int32_t(__stdcall*)()>(GetProcAddress(module, "CallbackThreadsRunning"));
    ASSERT_TRUE(start && stop && ticks);
    // A device that the platform cannot open now and then under heavy
    // parallel load does not matter here: its callback thread exists anyway.
    RecordProperty("devicesStarted", start());
    // The timer's requests run on this (the loading) thread while it pumps.
    vl::test::PumpUntil([&] { return ticks() >= 5; }, 20000);
    EXPECT_GE(ticks(), 5);
    stop();
    // On the loading thread, where the helper's window lives; a hang fails
    // by the test's time-out.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleA("FakeUnloadLibrary.dll"), nullptr);
}

}  // namespace
