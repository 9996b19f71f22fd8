/*
 * Tests the input watchdog's failure rule against simulated timelines, then the format and ring
 * setters and the device name lists. After that come playback and recording through the bench's
 * wave devices, with the synchronize helper pumped on the test thread. The device tests check that
 * every fill and take callback runs on that thread, and how pause, flush, stop and restart move
 * the ring and the position clock. The last test uses a scripted opener to show how opening falls
 * back from a busy device to device 0 and then to the wave mapper.
 */
#include "soundkernel/AudioIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "soundkernel/libshared/D6DLLSynchronizer.h"
#include "soundkernel/libshared/testing/Pump.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/uKernelState.h"
#include "soundkernel/uWaveTimer.h"

namespace vl {
namespace {

using test::PumpUntil;

// The input watchdog's rule, checked every 100 ms as the player's timer does:
// when does a running input count as failed? Buffers come back every 370 ms
// (8192 bytes at 11025 Hz) unless a case stops them.
TEST(InputWatchdog, ARunningInputWithoutReturnedBuffersForTwoSecondsHasFailed) {
    // Each case is one timeline of the 12 s simulated below; a from/to pair of zeros never matches
    // anything, since now starts at 100.
    struct Case {
        const char* what;
        uint32_t buffersUntil;            // no buffer comes back from then on
        uint32_t pausedFrom, pausedTo;    // not running meanwhile
        uint32_t heldFrom, heldTo;        // the checking thread does not run meanwhile
        uint32_t resumeBuffersAt;         // buffers come back again from then on (0: never)
        int64_t firstFailure;             // -1: never (within 12 s)
    };
    // Case two in numbers: buffers return at 370 and 740 ms and the one due at 1110 ms never
    // comes, so the check at 2700 ms sees 1960 ms and the one at 2800 ms sees 2060 ms, at least
    // the 2000 ms limit. In the held cases no check runs from 1500 to 4500 ms, so the 4500 ms
    // check follows the 1400 ms one by 3100 ms, above kHeldMs, and the wait restarts; without
    // buffers the failure comes at 6500 ms.
    const Case cases[] = {
        {"buffers keep coming (a silent microphone, voice activation)", 100000, 0, 0, 0, 0, 0, -1},
        {"buffers stop at 1 s (the last came at 740 ms)", 1000, 0, 0, 0, 0, 0, 2800},
        {"paused without buffers is no failure", 1000, 1200, 7000, 0, 0, 7000, -1},
        {"resumed and still nothing comes back", 1000, 1200, 7000, 0, 0, 0, 9000},
        {"a held thread gets the whole time again", 1000, 0, 0, 1500, 4500, 4500, -1},
        {"held, then nothing comes back", 1000, 0, 0, 1500, 4500, 0, 6500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TInputWatchdog dog;
        int64_t failedAt = -1;
        uint32_t nextBuffer = 370;
        // Steps of 10 ms stand for passing time; only steps on whole 100 ms run a check, and the
        // loop ends at the first failure.
        for (uint32_t now = 100; now <= 12000 && failedAt < 0; now += 10) {
            const bool held = now >= c.heldFrom && now < c.heldTo;
            const bool running = !(now >= c.pausedFrom && now < c.pausedTo);
            // Buffers reach the watchdog on the checking thread too: not while it is held.
            if (now >= nextBuffer) {
                // A buffer due while paused or after buffersUntil does not come, but its slot
                // still passes. While held, nextBuffer does not advance, so after a hold the
                // overdue buffers arrive one per 10 ms step until the schedule catches up.
                const bool comes = running && (now < c.buffersUntil || (c.resumeBuffersAt && now >= c.resumeBuffersAt));
                if (comes && !held) dog.BufferReturned(now);
                if (!held) nextBuffer += 370;
            }
            // Pausing resets the wait at every check, and the first running check after a resume
            // only notes it; so the resumed case without buffers fails 2000 ms after 7000, at 9000
            // ms.
            if (now % 100 == 0 && !held && dog.Check(now, running)) failedAt = now;
        }
        EXPECT_EQ(failedAt, c.firstFailure);
    }
}

// A take started right after one whose device failed is watched afresh: the
// failed take's last buffer is long ago, the new one's first is not due yet.
TEST(InputWatchdog, ANewTakeIsWatchedFromItsStart) {
    // Started at 0 with its one buffer at 370 ms, the first take fails at the first check at least
    // 2000 ms past that buffer: 2400 ms.
    TInputWatchdog dog;
    dog.Started(0);
    dog.BufferReturned(370);
    uint32_t now = 400;
    while (!dog.Check(now, true)) now += 100;
    EXPECT_EQ(now, 2400u);
    // Without this Started, the check at 2500 ms would still measure from the buffer at 370 ms and
    // report failure at once. After it, the checks up to 4400 ms stay below the limit, and the one
    // at 4500 ms, 2090 ms after the restart, fails.
    dog.Started(now + 10);
    for (uint32_t t = now + 100; t <= now + 2000; t += 100) EXPECT_FALSE(dog.Check(t, true)) << t - now;
    EXPECT_TRUE(dog.Check(now + 2100, true));
}

TEST(AudioIOSetters, FollowTheRulesForSizeCountAndFormat) {
    struct Case {
        const char* what;
        bool stereo;
        int bits;
        uint32_t rate;
        uint32_t requested;
        int count;
        uint32_t wantSize;
        int wantCount;
        int wantBits;
        int wantAlign;
        uint32_t wantAvg;
    };
    // Worked case: 24-bit stereo has 6-byte blocks, and 8192 bytes hold 1365 whole blocks, so the
    // size becomes 8190 and the average 8000 x 6 = 48000 bytes a second. 24-bit mono takes 1001
    // down to 333 blocks of 3, which is 999 bytes.
    const Case cases[] = {
        {"small buffer raised", false, 16, 11025, 100, 4, 512, 4, 16, 2, 22050},
        {"16-bit stereo rounds down", true, 16, 11025, 8193, 4, 8192, 4, 16, 4, 44100},
        {"24-bit stereo rounds to frames", true, 24, 8000, 8192, 4, 8190, 4, 24, 6, 48000},
        {"count 3 kept", false, 16, 11025, 8192, 3, 8192, 3, 16, 2, 22050},
        {"count 9 capped", false, 16, 11025, 8192, 9, 8192, 4, 16, 2, 22050},
        {"count 1 raised", false, 16, 11025, 8192, 1, 8192, 2, 16, 2, 22050},
        {"bits 4 become 8", false, 4, 11025, 8192, 4, 8192, 4, 8, 1, 11025},
        {"bits 12 become 16", true, 12, 22050, 8192, 4, 8192, 4, 16, 4, 88200},
        {"bits 20 become 24", false, 20, 11025, 1001, 4, 999, 4, 24, 3, 33075},
    };
    // Device objects are to be created and freed on the thread owning the synchronize helper, so
    // one helper on the test thread spans all cases.
    TSyncHelper helper;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAudioOut out;
        out.SetStereo(c.stereo);
        out.SetBits(c.bits);
        out.SetSamplesPerSec(c.rate);
        out.SetBufferSize(c.requested);
        out.SetBufferCount(c.count);
        EXPECT_EQ(out.BufferSize(), c.wantSize);
        EXPECT_EQ(out.BufferCount(), c.wantCount);
        EXPECT_EQ(out.Format().wBitsPerSample, c.wantBits);
        EXPECT_EQ(out.Format().nBlockAlign, c.wantAlign);
        EXPECT_EQ(out.Format().nAvgBytesPerSec, c.wantAvg);
        EXPECT_EQ(out.Format().nChannels, c.stereo ? 2 : 1);
        EXPECT_EQ(out.Format().wFormatTag, WAVE_FORMAT_PCM);
    }
}

TEST(AudioIODeviceLists, NameEveryDeviceThenThePrimaryDriver) {
    struct Case {
        std::string list;
        UINT devices;
        std::string primary;
    };
    const Case cases[] = {
        {WaveOutDeviceList(), waveOutGetNumDevs(), "Prim\xE4rer Soundtreiber\x01"},
        {WaveInDeviceList(), waveInGetNumDevs(), "Prim\xE4rer Soundaufnahmetreiber\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.primary);
        // The expected separator count and the first-character check hold only for one device each
        // way, so other benches stop here.
        ASSERT_EQ(c.devices, 1u) << "the test bench offers exactly one device each way";
        ASSERT_GT(c.list.size(), c.primary.size());
        EXPECT_EQ(c.list.substr(c.list.size() - c.primary.size()), c.primary);
        // One separator per device plus the primary driver's.
        EXPECT_EQ(std::count(c.list.begin(), c.list.end(), '\x01'), static_cast<long>(c.devices) + 1);
        EXPECT_NE(c.list.front(), '\x01') << "a device name comes first";
    }
}

// The kernel state the devices touch, reset around each test.
class AudioDeviceTest : public ::testing::Test {
protected:
    // The clock, the beep flag and the current wave timer are global kernel state; resetting them
    // keeps one test's position or timer from showing in the next.
    void SetUp() override {
        KernelClock().Reset();
        SetBeepPlaying(false);
        SetCurrentWaveTimer(nullptr);
    }
    void TearDown() override {
        SetCurrentWaveTimer(nullptr);
        KernelClock().Reset();
        // Clearing the file values undoes the sample rate and channel count that the recording
        // test sets.
        KernelFileValues() = {};
    }
    TSyncHelper helper;
    // host is the test thread, where the helper is pumped; callbacks compare their own thread id
    // against it.
    DWORD host = GetCurrentThreadId();
};

TEST_F(AudioDeviceTest, PlaysARingOfBuffersWithBufferDoneOnTheHostThread) {
    TWaveTimer timer;
    SetCurrentWaveTimer(&timer);
    TAudioOut out;
    // The ring keeps the default count of four, so Start queues four filled buffers before any
    // comes back.
    out.SetBufferSize(2048);
    const int kBlocks = 10;
    int filled = 0;
    int calls = 0;
    bool allOnHost = true;
    out.SetOnFill([&](char* buffer, uint32_t& length, bool& spooling, uint32_t& endMs) {
        ++calls;
        allOnHost = allOnHost && GetCurrentThreadId() == host;
        // The eleventh call returns false: the sound has ended, and the buffers still queued play
        // out until Active turns false.
        if (filled == kBlocks) return false;
        ++filled;
        std::memset(buffer, 0, length);
        spooling = false;
        endMs = static_cast<uint32_t>(filled * 100);  // 1024 samples at 11025 Hz, roughly
        out.SetFillLevel(filled);
        return true;
    });
    ASSERT_TRUE(out.Start()) << out.ErrorText();
    EXPECT_TRUE(out.Active());
    EXPECT_EQ(out.Queued(), 4);
    EXPECT_TRUE(timer.Enabled()) << "playing runs the position clock";
    ASSERT_TRUE(PumpUntil([&] { return !out.Active(); }));
    EXPECT_EQ(filled, kBlocks);
    EXPECT_EQ(calls, kBlocks + 1) << "one more fill finds the end; then the ring drains";
    EXPECT_TRUE(allOnHost);
    EXPECT_FALSE(out.Running());
    EXPECT_FALSE(timer.Enabled()) << "the end of the sound stops the position clock";
    // The clock was set from returned buffers whose successor carried a position too.
    EXPECT_GE(KernelClock().position.load(), 100.0);
    // The lower bound is the first buffer's end position; the upper one allows 1000 ms beyond the
    // tenth buffer's 1000 ms.
    EXPECT_LE(KernelClock().position.load(), kBlocks * 100.0 + 1000.0);
    out.Stop();
    EXPECT_FALSE(out.Opened());
    // The ring can be played again after a stop.
    filled = kBlocks - 2;
    ASSERT_TRUE(out.Start()) << out.ErrorText();
    ASSERT_TRUE(PumpUntil([&] { return !out.Active(); }));
    EXPECT_EQ(filled, kBlocks);
}

TEST_F(AudioDeviceTest, PauseHoldsTheRingAndTheClockAndFlushRefillsIt) {
    TWaveTimer timer;
    SetCurrentWaveTimer(&timer);
    TAudioOut out;
    out.SetBufferSize(1024);
    int fills = 0;
    out.SetOnFill([&](char* buffer, uint32_t& length, bool&, uint32_t& endMs) {
        endMs = static_cast<uint32_t>(++fills * 50);
        return true;  // endless sound
    });
    ASSERT_TRUE(out.Start()) << out.ErrorText();
    // Eight fills are the four first buffers plus four refills from buffer-done, so the ring is
    // cycling when it is paused.
    ASSERT_TRUE(PumpUntil([&] { return fills >= 8; }));
    out.Pause(true);
    EXPECT_FALSE(timer.Enabled());
    // Messages posted before the pause are delivered first, so pausedAt already counts the refills
    // they caused.
    PumpMessages();
    const int pausedAt = fills;
    PumpUntil([] { return false; }, 300);
    EXPECT_LE(fills, pausedAt + out.BufferCount()) << "a paused device returns nothing to refill";
    out.Pause(false);
    EXPECT_TRUE(timer.Enabled());
    const int beforeFlush = fills;
    // Flush resets the device so that every queued buffer comes back and is refilled, which must
    // show as at least a ring's worth of new fills.
    out.Flush();
    EXPECT_TRUE(PumpUntil([&] { return fills >= beforeFlush + out.BufferCount(); }));
    EXPECT_TRUE(out.Active());
    out.StopAtOnce();
    EXPECT_FALSE(timer.Enabled());
    EXPECT_FALSE(out.Opened());
}

TEST_F(AudioDeviceTest, ABeepLeavesTheWaveTimerAlone) {
    TWaveTimer timer;
    SetCurrentWaveTimer(&timer);
    struct Case {
        bool timerBefore;
    };
    // Both starting states are tried, since a beep that forced the timer on, or forced it off,
    // would still pass one of them.
    for (Case c : {Case{true}, Case{false}}) {
        SCOPED_TRACE(c.timerBefore);
        timer.SetEnabled(c.timerBefore);
        SetBeepPlaying(true);
        TAudioOut beep;
        int blocks = 0;
        beep.SetOnFill([&](char*, uint32_t& length, bool&, uint32_t& endMs) {
            endMs = 1;
            // Three blocks are played; false on the fourth call ends the beep.
            return ++blocks <= 3;
        });
        ASSERT_TRUE(beep.Start()) << beep.ErrorText();
        EXPECT_EQ(timer.Enabled(), c.timerBefore);
        ASSERT_TRUE(PumpUntil([&] { return !beep.Active(); }));
        beep.StopAtOnce();
        EXPECT_EQ(timer.Enabled(), c.timerBefore);
        SetBeepPlaying(false);
    }
    timer.SetEnabled(false);
}

TEST_F(AudioDeviceTest, AnEmptyFirstBufferStartsNothingAndIsNoDeviceError) {
    TAudioOut out;
    out.SetOnFill([](char*, uint32_t& length, bool&, uint32_t&) {
        length = 0;
        return false;
    });
    EXPECT_FALSE(out.Start());
    // NoFilledBuffer tells this case apart from an open failure, which also makes Start return
    // false.
    EXPECT_TRUE(out.NoFilledBuffer());
    EXPECT_EQ(out.ErrorText(), "There must be at least one filled buffer");
    EXPECT_FALSE(out.Opened());
    EXPECT_FALSE(out.Active());
}

TEST_F(AudioDeviceTest, SetupOfAnActiveDeviceFails) {
    TAudioOut out;
    out.SetOnFill([](char* b, uint32_t& length, bool&, uint32_t& endMs) {
        endMs = 1;
        return true;  // endless sound
    });
    ASSERT_TRUE(out.Start());
    // A second Setup on the running device is refused with an error text; StopAtOnce must still
    // stop and close it.
    EXPECT_FALSE(out.Setup());
    EXPECT_EQ(out.ErrorText(), "Wave output device is already active");
    out.StopAtOnce();
    EXPECT_FALSE(out.Active());
    EXPECT_FALSE(out.Opened());

    TAudioIn in;
    ASSERT_TRUE(in.Start()) << in.ErrorText();
    EXPECT_FALSE(in.Setup());
    EXPECT_EQ(in.ErrorText(), "Wave Input device is already active");
    in.StopAtOnce();
    EXPECT_FALSE(in.Opened());
}

TEST_F(AudioDeviceTest, RecordsARingOfBuffersOnTheHostThreadAndAdvancesTheClock) {
    KernelFileValues().sampleRate = 11025;
    KernelFileValues().channels = 1;
    TAudioIn in;
    in.SetBufferSize(1024);
    int taken = 0;
    uint64_t bytes = 0;
    bool allOnHost = true;
    in.SetOnTake([&](char* buffer, uint32_t& length) {
        allOnHost = allOnHost && GetCurrentThreadId() == host;
        // With writing enabled for every buffer, all recorded bytes count as recorded time, so the
        // clock follows the byte total exactly.
        in.SetWriteEnabled(true);
        in.SetFillLevel(++taken);
        bytes += length;
        return true;
    });
    ASSERT_TRUE(in.Start()) << in.ErrorText();
    ASSERT_TRUE(PumpUntil([&] { return taken >= 8; }));
    EXPECT_TRUE(allOnHost);
    EXPECT_TRUE(in.Active());
    EXPECT_EQ(in.Level(), taken) << "the level follows the buffer just taken";
    // Without a wave timer the clock moves by exactly the recorded time.
    EXPECT_NEAR(KernelClock().position.load(), bytes / 2.0 * 1000.0 / 11025.0, 1e-6);
    in.StopAtOnce();
    EXPECT_FALSE(in.Active());
    EXPECT_FALSE(in.Opened());
}

TEST_F(AudioDeviceTest, InputStartedPausedWaitsForTheResume) {
    TAudioIn in;
    in.SetBufferSize(1024);
    int taken = 0;
    in.SetOnTake([&](char*, uint32_t&) {
        ++taken;
        return true;
    });
    // Pausing before Start makes Start queue the whole ring without the device taking any sound.
    in.Pause(true);
    ASSERT_TRUE(in.Start()) << in.ErrorText();
    EXPECT_TRUE(in.Active());
    EXPECT_EQ(in.Queued(), in.BufferCount());
    PumpUntil([] { return false; }, 300);  // ten buffers' worth of time
    EXPECT_EQ(taken, 0) << "a paused input does not record";
    in.Pause(false);
    EXPECT_TRUE(PumpUntil([&] { return taken >= 2; }));
    in.StopAtOnce();
}

// A scripted device-open call: the devices in busy stay busy for the first
// busyTries calls each; others open the real device (as the wave mapper).
struct TOpenScript {
    // busyTries counts calls per device number, and seen includes the current call: calls 1 to
    // busyTries are refused and the next one opens.
    bool input = false;
    std::vector<int> busy;
    int busyTries = 1000;
    std::vector<int> calls;

    TWaveOpener Opener() {
        return [this](UINT device, const WAVEFORMATEX& format, DWORD thread, HANDLE& handle) -> MMRESULT {
            // The mapper is recorded as -1, the number SetDeviceNumber uses for it, so expected
            // call lists read as device numbers.
            int d = device == WAVE_MAPPER ? -1 : static_cast<int>(device);
            calls.push_back(d);
            int seen = static_cast<int>(std::count(calls.begin(), calls.end(), d));
            if (std::find(busy.begin(), busy.end(), d) != busy.end() && seen <= busyTries) return MMSYSERR_ALLOCATED;
            if (input) {
                HWAVEIN h = nullptr;
                // Every open that is not refused goes to the real mapper with the callback thread
                // passed in, so the device object still receives its buffer-done messages.
                MMRESULT r = waveInOpen(&h, WAVE_MAPPER, &format, thread, 0, CALLBACK_THREAD);
                handle = h;
                return r;
            }
            HWAVEOUT h = nullptr;
            MMRESULT r = waveOutOpen(&h, WAVE_MAPPER, &format, thread, 0, CALLBACK_THREAD);
            handle = h;
            return r;
        };
    }
};

// Helpers for expected call sequences, such as 20 tries of device 3 followed by device 0.
std::vector<int> Repeat(int device, int n) { return std::vector<int>(n, device); }
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(AudioDeviceTest, OpenRetriesTwentyTimesThenDeviceZeroThenTheMapper) {
    struct Case {
        const char* what;
        bool input;
        int device;
        std::vector<int> busy;
        int busyTries;
        bool opens;
        std::vector<int> calls;
        int deviceAfter;
        std::string error;
    };
    const std::string busyText = WaveOutErrorText(MMSYSERR_ALLOCATED);
    // Worked case three: device 3 refuses all 20 tries, then device 0 opens, DeviceNumber becomes
    // 0, and the error text keeps "WaveOutOpen Try it 20" although the open succeeded. With -1
    // stored, the twenty tries go to the mapper, then device 0 and the mapper once more, and the
    // platform's busy text remains.
    const Case cases[] = {
        {"free at once", false, 3, {}, 0, true, {3}, 3, ""},
        {"busy five times", false, 3, {3}, 5, true, Repeat(3, 6), 3, "WaveOutOpen Try it 5"},
        {"busy, device 0 free", false, 3, {3}, 1000, true, Repeat(3, 20) + std::vector<int>{0}, 0,
         "WaveOutOpen Try it 20"},
        {"busy, device 0 busy, mapper free", false, 3, {3, 0}, 1000, true, Repeat(3, 20) + std::vector<int>{0, -1},
         -1, "WaveOutOpen Try it 20"},
        {"everything busy", false, -1, {-1, 0}, 1000, false, Repeat(-1, 20) + std::vector<int>{0, -1}, -1, busyText},
        {"input busy, device 0 free", true, 2, {2}, 1000, true, Repeat(2, 20) + std::vector<int>{0}, 0,
         "WaveInOpen Try it 20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOpenScript script;
        script.input = c.input;
        script.busy = c.busy;
        script.busyTries = c.busyTries;
        bool opened;
        int deviceAfter;
        std::string error;
        if (c.input) {
            TAudioIn in;
            in.SetOpener(script.Opener());
            in.SetDeviceNumber(c.device);
            opened = in.Setup();
            deviceAfter = in.DeviceNumber();
            error = in.ErrorText();
            // StopAtOnce closes whatever opened before the object is freed at the end of the
            // branch.
            in.StopAtOnce();
        } else {
            TAudioOut out;
            out.SetOpener(script.Opener());
            out.SetDeviceNumber(c.device);
            // A fill that always succeeds lets the output Setup fill its ring after the open; the
            // input case sets no take callback.
            out.SetOnFill([](char*, uint32_t&, bool&, uint32_t&) { return true; });
            opened = out.Setup();
            deviceAfter = out.DeviceNumber();
            error = out.ErrorText();
            out.StopAtOnce();
        }
        EXPECT_EQ(opened, c.opens);
        EXPECT_EQ(script.calls, c.calls);
        EXPECT_EQ(deviceAfter, c.deviceAfter);
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace vl
