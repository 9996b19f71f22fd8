// The raw-serial Grundig microphone (code 1) over a real serial line: the
// port under test is a Linux pseudo-terminal behind a COM port of the prefix,
// and this test plays the microphone on the peer port joined to it (see
// testing/run_with_pty_bridge.sh). The record key's hold time comes from a
// clock the test sets.
#include "devices/G536Raw.h"
#include "devices/testing/TFakeRecInsTimer.h"
#include "devices/testing/TestHost.h"
#include "devices/uVAR.h"
#include "devices/uVlDevice.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <cstdlib>
#include <string>

namespace {

using namespace vl::dev;
using namespace vl::dev::testing;
using Texts = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

std::string EnvPort(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The microphone's end of the line.
class TMicrophone {
public:
    explicit TMicrophone(const std::string& port) {
        h_ = CreateFileA(("\\\\.\\" + port).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                         nullptr);
        if (h_ == INVALID_HANDLE_VALUE) return;
        DCB d{};
        d.DCBlength = sizeof d;
        GetCommState(h_, &d);
        BuildCommDCBA("baud=1200 parity=n data=8 stop=1", &d);
        SetCommState(h_, &d);
        COMMTIMEOUTS t{MAXDWORD, 0, 0, 0, 1000};  // reads return what is there
        SetCommTimeouts(h_, &t);
    }
    ~TMicrophone() {
        if (Ok()) CloseHandle(h_);
    }
    bool Ok() const { return h_ != INVALID_HANDLE_VALUE; }

    void Send(const Bytes& bytes) {
        DWORD done = 0;
        WriteFile(h_, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr);
    }
    // The lamp bytes received: waits (pumping) until count arrived, then
    // takes what else comes within a short grace.
    Bytes Lamps(size_t count) {
        Bytes got;
        auto drain = [&] {
            uint8_t buf[64];
            DWORD n = 0;
            if (ReadFile(h_, buf, sizeof buf, &n, nullptr)) got.insert(got.end(), buf, buf + n);
        };
        PumpUntil([&] {
            drain();
            return got.size() >= count;
        }, 10000);
        const DWORD start = GetTickCount();
        PumpUntil([&] {
            drain();
            return GetTickCount() - start > 100;
        });
        return got;
    }

private:
    HANDLE h_ = INVALID_HANDLE_VALUE;
};

struct G536PtyTest : ::testing::Test {
    TTestSyncHelper sync;
    THostWindow host;
    std::string devicePort = EnvPort("VL_PTY_DEVICE_PORT");
    std::string peerPort = EnvPort("VL_PTY_PEER_PORT");

    void SetUp() override {
        ASSERT_FALSE(devicePort.empty()) << "run through testing/run_with_pty_bridge.sh";
        InitDeviceLibrary();
    }
};

// One step: the bytes the microphone sends (in one write), or a hold time
// for the record key (ms >= 0, no bytes).
struct Step {
    Bytes bytes;
    int heldMs = -1;
};
Step B(Bytes b) { return {std::move(b), -1}; }
Step Held(int ms) { return {{}, ms}; }

TEST_F(G536PtyTest, StatesBytesAndHoldTimes) {
    struct Row {
        const char* name;
        std::vector<Step> steps;
        Texts texts;
        Bytes lamps;  // written to the microphone before the close
    } rows[] = {
        {"record key held 600 ms, then play", {B({0x80}), B({0x86}), Held(600), B({0x83})},
         {"RECORD-ON 1", "RECORD-OFF 1"}, {0x17}},
        {"record key held 1500 ms, then play", {B({0x80}), B({0x86}), Held(1500), B({0x83})},
         {"INS/OVWR-ON 1", "INS/OVWR-OFF 1"}, {0x17}},
        {"held exactly 1000 ms is still record", {B({0x8E}), B({0x86}), Held(1000), B({0x8D})},
         {"RECORD-ON 1", "RECORD-OFF 1"}, {0x17}},
        {"second press ends recording", {B({0x80}), B({0x86}), Held(300), B({0x83}), B({0x86})},
         {"RECORD-ON 1", "RECORD-OFF 1", "RECORD-ON 1", "LISTEN-ON", "LISTEN-OFF"}, {0x17, 0x18}},
        {"held at play, released to stop, then play",
         {B({0x83}), B({0x86}), Held(1200), B({0x80}), B({0x83})},
         {"INS/OVWR-ON 1", "INS/OVWR-OFF 1"}, {0x17}},
        {"play then stop with nothing selected", {B({0x83}), B({0x80})}, {"LISTEN-ON 0", "LISTEN-OFF 0"}, {}},
        {"rewind then stop sends nothing more", {B({0x81}), B({0x80})}, {"REW-ON"}, {}},
        {"rewind then play", {B({0x81}), B({0x83})}, {"REW-ON", "REW-OFF 1", "LISTEN-ON 1", "LISTEN-OFF 1"}, {}},
        {"fast forward then stop", {B({0x82}), B({0x80})}, {"FF-ON", "FF-OFF 0", "LISTEN-ON 0", "LISTEN-OFF 0"}, {}},
        {"end of letter at play", {B({0x8C}), B({0x83})}, {"EOL-ON", "EOL-OFF 1"}, {}},
        {"repeated byte and lamp bytes change nothing", {B({0x82}), B({0x82}), B({0x17}), B({0x18}), B({0x80})},
         {"FF-ON", "FF-OFF 0", "LISTEN-ON 0", "LISTEN-OFF 0"}, {}},
        {"two bytes in one write", {B({0x81, 0x83})}, {"REW-ON", "REW-OFF 1", "LISTEN-ON 1", "LISTEN-OFF 1"}, {}},
    };
    TMicrophone mic(peerPort);
    ASSERT_TRUE(mic.Ok()) << peerPort;
    for (const auto& r : rows) {
        host.Clear();
        auto clock = std::make_unique<TFakeRecInsTimer>();
        TFakeRecInsTimer* hold = clock.get();
        ASSERT_EQ(G536Raw::Open(devicePort, host.Handle(), Win32CommApi(), std::move(clock)), 0) << r.name;
        uint32_t sent = 0;
        for (const auto& s : r.steps) {
            if (s.heldMs >= 0) {
                hold->holdCounter = s.heldMs;
                continue;
            }
            mic.Send(s.bytes);
            sent += static_cast<uint32_t>(s.bytes.size());
            ASSERT_TRUE(PumpUntil([&] { return G536Raw::Current()->BytesHandled() >= sent; })) << r.name;
        }
        EXPECT_EQ(host.Texts(), r.texts) << r.name;
        EXPECT_EQ(Hex(mic.Lamps(r.lamps.size())), Hex(r.lamps)) << r.name;
        EXPECT_EQ(G536Raw::Close(), 0) << r.name;
        EXPECT_EQ(Hex(mic.Lamps(1)), "18") << r.name << ": lamp off at close";
    }
}

// Through the library as a host loads it: open code 1 on the line, events,
// lamp bytes from the host, and a close that leaves no thread of the device
// behind and switches the lamp off.
TEST_F(G536PtyTest, LibraryClosesWithoutLeavingAThread) {
    TMicrophone mic(peerPort);
    ASSERT_TRUE(mic.Ok());
    // The platform's multimedia timer keeps a thread of its own once used;
    // start it before counting.
    HANDLE fired = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    timeSetEvent(1, 1, reinterpret_cast<LPTIMECALLBACK>(fired), 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
    WaitForSingleObject(fired, 5000);
    CloseHandle(fired);
    HMODULE dll = LoadLibraryA("VLDevice.dll");
    ASSERT_NE(dll, nullptr);
    auto open = reinterpret_cast<int32_t(__stdcall*)(const char*, HWND, int32_t, HWND)>(GetProcAddress(dll, "OpenComPortEx"));
    auto close = reinterpret_cast<int32_t(__stdcall*)()>(GetProcAddress(dll, "CloseComPortEx"));
    auto status = reinterpret_cast<int32_t(__stdcall*)()>(GetProcAddress(dll, "GetStatusEx"));
    auto micState = reinterpret_cast<void(__stdcall*)(const char*)>(GetProcAddress(dll, "SetG536MicState"));
    const auto before = ThreadsOfProcess();

    ASSERT_EQ(open(devicePort.c_str(), host.Handle(), 1, nullptr), 0);
    EXPECT_EQ(open(devicePort.c_str(), host.Handle(), 1, nullptr), 1);  // already open
    EXPECT_EQ(status(), 0);
    EXPECT_FALSE(NewThreads(before).empty());  // the read thread
    mic.Send({0x81});
    ASSERT_TRUE(PumpUntil([&] { return host.Texts().size() == 1; }));
    EXPECT_EQ(host.Texts()[0], "REW-ON");
    mic.Send({0x80});
    mic.Send({0x86});  // the record key: the real hold timer starts its thread
    micState("\x17");
    micState("ON");
    EXPECT_EQ(Hex(mic.Lamps(1)), "17");
    EXPECT_EQ(status(), 0);  // this microphone never sets the state word

    EXPECT_EQ(close(), 0);
    EXPECT_EQ(Hex(mic.Lamps(1)), "18");
    EXPECT_TRUE(NewThreads(before).empty()) << NewThreads(before).size() << " thread(s) left";
    EXPECT_EQ(close(), 0);  // nothing open any more
    FreeLibrary(dll);
}

}  // namespace
