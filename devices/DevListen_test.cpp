// The recorder arrival listener: the recorder table, the wake-up codes, the
// device-control answers and the presence memory as tables; then the
// listener over a scripted USB bus with a real host window and a real
// device-change window: arrival on the host thread, removal from the
// listener's thread, walks into hubs, stopping with nothing left behind.
#include "devices/DevListen.h"
#include "devices/RecorderModels.h"
#include "devices/testing/FakeUsbHubApi.h"
#include "devices/testing/TestHost.h"
#include "devices/uVAR.h"
#include "devices/uVlDevice.h"
#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <cstring>

namespace {

using namespace vl::dev;
using namespace vl::dev::testing;
using Texts = std::vector<std::string>;

TEST(RecorderRules, ModelsByUsbNumbers) {
    struct Row {
        uint16_t vendor, product;
        const char* arrival;  // null: no recorder
        const char* removal;
    } rows[] = {
        {0x07B4, 0x0201, "Connected Device: Olympus DS3000", "DisConnected Device: Olympus DS3000"},
        {0x07B4, 0x0206, "Connected Device: Olympus DS330", "DisConnected Device: Olympus DS330"},
        {0x07B4, 0x0209, "Connected Device: Olympus DM-20", "DisConnected Device: Olympus DM20"},
        {0x0911, 9250, "Connected Device: Philips DPM 9400/9350/9250", "DisConnected Device: Philips DPM 9400/9350/9250"},
        {0x0911, 9350, "Connected Device: Philips DPM 9400/9350/9250", "DisConnected Device: Philips DPM 9400/9350/9250"},
        {0x0911, 9400, "Connected Device: Philips DPM 9400/9350/9250", "DisConnected Device: Philips DPM 9400/9350/9250"},
        {0xEEFF, 0x0001, "Connected Device: Grundig Digta", "DisConnected Device: Grundig Digta"},
        {0x0911, 9490, nullptr, nullptr},
        {0x0911, 0x0201, nullptr, nullptr},
        {0x07B4, 0x0207, nullptr, nullptr},
        {0x07B4, 0, nullptr, nullptr},
        {0xEEFF, 0x0002, nullptr, nullptr},
    };
    for (const auto& r : rows) {
        const int m = FindRecorderModel(r.vendor, r.product);
        if (!r.arrival) {
            EXPECT_EQ(m, -1) << std::hex << r.vendor << ":" << r.product;
            continue;
        }
        ASSERT_GE(m, 0) << std::hex << r.vendor << ":" << r.product;
        EXPECT_STREQ(RecorderModel(m).arrivalText, r.arrival);
        EXPECT_STREQ(RecorderModel(m).removalText, r.removal);
    }
}

TEST(RecorderRules, DeviceChangeCodesThatWake) {
    for (WPARAM wp : {0x7u, 0x17u, 0x18u, 0x19u, 0x8000u, 0x8004u, 0x8006u, 0xFFFFu}) EXPECT_TRUE(IsDeviceChangeWake(wp)) << wp;
    for (WPARAM wp : {0x0u, 0x3u, 0x16u, 0x1Au, 0x7FFFu, 0x8007u, 0xFFFEu}) EXPECT_FALSE(IsDeviceChangeWake(wp)) << wp;
}

TEST(RecorderRules, DeviceControlAnswers) {
    uint8_t wide[] = {'U', 0, 'S', 0, 'B', 0, 0, 0, 'X', 0};
    EXPECT_EQ(NarrowName(wide, sizeof wide), "USB");
    EXPECT_EQ(NarrowName(wide, 3), "U");  // odd length: the half character is dropped
    uint8_t chinese[] = {0x41, 0x4E, 0x42, 0x00};  // low bytes only
    EXPECT_EQ(NarrowName(chinese, sizeof chinese), "AB");

    uint8_t info[40] = {};
    info[12] = 0x06, info[13] = 0x02, info[14] = 0x11, info[15] = 0x09;  // 0x0206, 0x0911
    info[24] = 1;
    info[31] = 1;
    TUsbConnection c;
    ASSERT_TRUE(ParseConnectionInfo(info, sizeof info, c));
    EXPECT_TRUE(c.connected);
    EXPECT_TRUE(c.isHub);
    EXPECT_EQ(c.vendor, 0x0206);
    EXPECT_EQ(c.product, 0x0911);
    info[31] = 2;  // connection failure: not a connected device
    ASSERT_TRUE(ParseConnectionInfo(info, sizeof info, c));
    EXPECT_FALSE(c.connected);
    EXPECT_FALSE(ParseConnectionInfo(info, 34, c));

    uint8_t node[16] = {};
    node[6] = 4;
    int ports = 0;
    ASSERT_TRUE(ParsePortCount(node, sizeof node, ports));
    EXPECT_EQ(ports, 4);
    EXPECT_FALSE(ParsePortCount(node, 6, ports));
}

TEST(RecorderRules, PresenceAcrossWalksAndControllers) {
    TRecorderPresence p;
    using V = std::vector<int>;
    p.BeginWalk(0);
    EXPECT_TRUE(p.Seen(1, 0));   // arrival
    EXPECT_EQ(p.TakeRemoved(0), V{});
    p.BeginWalk(0);
    EXPECT_FALSE(p.Seen(1, 0));  // still there: announced once
    EXPECT_EQ(p.TakeRemoved(0), V{});
    // Another controller's walk does not see it and must not report it gone.
    p.BeginWalk(1);
    EXPECT_EQ(p.TakeRemoved(1), V{});
    EXPECT_TRUE(p.Connected(1));
    // Moved to controller 1: controller 0 no longer owns it.
    p.BeginWalk(1);
    EXPECT_FALSE(p.Seen(1, 1));
    p.BeginWalk(0);
    EXPECT_EQ(p.TakeRemoved(0), V{});
    EXPECT_EQ(p.TakeRemoved(1), V{});
    // Pulled out: the walk of its controller reports it once.
    p.BeginWalk(1);
    EXPECT_EQ(p.TakeRemoved(1), V{1});
    EXPECT_EQ(p.TakeRemoved(1), V{});
    EXPECT_FALSE(p.Connected(1));
}

// Waits for done() while this thread runs no messages (a host busy
// elsewhere), with a generous bound.
bool WaitWithoutPumping(const std::function<bool()>& done, DWORD limitMs = 30000) {
    for (const DWORD start = GetTickCount(); !done(); Sleep(1))
        if (GetTickCount() - start >= limitMs) return done();
    return true;
}

// A scripted bus with one controller: root hub of four ports, an external hub
// on port 2.
class Listener : public ::testing::Test {
protected:
    void SetUp() override {
        DevListen::Presence().Reset();
        bus.AddController(0, "ROOT0", 4);
        bus.AddHub("HUB1", 4);
        bus.PlugHub("ROOT0", 2, "HUB1");
        DevListen::SetUsbHubApi(&bus);
        before = ThreadsOfProcess();
        // The window runs every text on its own thread; whether the sender
        // was another thread shows in the send itself.
        host.onText = [this](const std::string&) { fromOtherThread.push_back((InSendMessageEx(nullptr) & ISMEX_SEND) != 0); };
    }
    void TearDown() override {
        DevListen::Stop();
        DevListen::SetUsbHubApi(nullptr);
        DevListen::Presence().Reset();
    }
    // A device change as Windows reports it to the device-change window.
    LRESULT DeviceChange(WPARAM wp) { return SendMessageA(changes.Handle(), WM_DEVICECHANGE, wp, 0); }
    bool HostGot(size_t n) {
        return PumpUntil([&] { return host.Texts().size() >= n; });
    }
    // The listener has done n passes since it started, each a walk and the
    // removal texts after it: what they had to send has arrived.
    bool PassesDone(int n) {
        return PumpUntil([&] { return DevListen::Passes() >= n; });
    }

    TTestSyncHelper sync;
    TFakeUsbHubApi bus;
    THostWindow host;
    THostWindow changes;
    std::set<DWORD> before;
    std::vector<bool> fromOtherThread;
};

TEST_F(Listener, RecorderBehindAHubArrivesOnceAndIsReportedRemoved) {
    bus.PlugDevice("HUB1", 3, 0x07B4, 0x0206);
    bus.PlugDevice("ROOT0", 4, 0x0911, 9490);  // a Philips device that is no recorder
    ASSERT_EQ(DevListen::Start(host.Handle(), changes.Handle()), 0);
    ASSERT_TRUE(HostGot(1));
    EXPECT_EQ(host.Texts(), (Texts{"Connected Device: Olympus DS330"}));
    EXPECT_FALSE(fromOtherThread[0]);  // arrivals are sent on the host thread

    // A change that leaves the recorder in place: no second text.
    ASSERT_EQ(DeviceChange(0x8000), 0);
    ASSERT_TRUE(PassesDone(2));
    EXPECT_EQ(host.Texts().size(), 1u);

    bus.PlugDevice("ROOT0", 1, 0x0911, 9350);
    ASSERT_EQ(DeviceChange(0x8000), 0);
    ASSERT_TRUE(HostGot(2));
    EXPECT_EQ(host.Texts()[1], "Connected Device: Philips DPM 9400/9350/9250");

    bus.Unplug("HUB1", 3);
    ASSERT_EQ(DeviceChange(0x8004), 0);
    ASSERT_TRUE(HostGot(3));
    EXPECT_EQ(host.Texts()[2], "DisConnected Device: Olympus DS330");
    EXPECT_TRUE(fromOtherThread[2]);  // sent by the listener thread
    ASSERT_TRUE(PassesDone(4));
    EXPECT_EQ(host.Texts().size(), 3u);
    EXPECT_EQ(DevListen::Passes(), 4);  // one walk per device change
}

TEST_F(Listener, OnlyDeviceChangeCodesWakeOthersReachTheWindow) {
    bus.PlugDevice("ROOT0", 1, 0xEEFF, 0x0001);
    ASSERT_EQ(DevListen::Start(host.Handle(), changes.Handle()), 0);
    ASSERT_TRUE(HostGot(1));
    ASSERT_TRUE(PassesDone(1));
    bus.Unplug("ROOT0", 1);
    // wParam 3 goes on to the window's own procedure and wakes nobody.
    EXPECT_EQ(DeviceChange(3), DefWindowProcA(changes.Handle(), WM_DEVICECHANGE, 3, 0));
    EXPECT_EQ(DevListen::Wakes(), 0);
    // WM_SETTEXT still reaches the window's own procedure.
    SendMessageA(changes.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("own"));
    EXPECT_EQ(changes.Texts(), (Texts{"own"}));
    DeviceChange(7);
    EXPECT_EQ(DevListen::Wakes(), 1);
    ASSERT_TRUE(HostGot(2));
    EXPECT_EQ(host.Texts()[1], "DisConnected Device: Grundig Digta");
    ASSERT_TRUE(PassesDone(2));
    EXPECT_EQ(DevListen::Passes(), 2);
    EXPECT_EQ(host.Texts().size(), 2u);
}

TEST_F(Listener, StopLeavesNoThreadNoHandleAndTheOldProcedure) {
    const LONG_PTR ownProc = GetWindowLongPtrA(changes.Handle(), GWLP_WNDPROC);
    bus.AddController(2, "ROOT2", 2);
    ASSERT_EQ(DevListen::Start(host.Handle(), changes.Handle()), 0);
    EXPECT_EQ(DevListen::Threads(), 2);
    EXPECT_EQ(DevListen::Start(host.Handle(), changes.Handle()), 0);  // already running
    EXPECT_EQ(DevListen::Threads(), 2);
    EXPECT_NE(GetWindowLongPtrA(changes.Handle(), GWLP_WNDPROC), ownProc);
    const std::set<DWORD> fresh = NewThreads(before);
    EXPECT_GE(fresh.size(), 2u);

    DevListen::Stop();
    EXPECT_FALSE(DevListen::Running());
    EXPECT_EQ(bus.OpenHandles(), 0);
    EXPECT_EQ(GetWindowLongPtrA(changes.Handle(), GWLP_WNDPROC), ownProc);
    for (DWORD id : fresh) EXPECT_TRUE(PumpUntil([&] { return ThreadGone(id); })) << id;
}

// Another subclass put on the device-change window after ours: the stop
// leaves ours in the chain passing every message on to the window's own
// procedure; a start on the same window takes ours up again (device changes
// wake the listener through the other's procedure), and a stop once the
// other has gone restores the window's own procedure.
TEST_F(Listener, StopKeepsTheChainOfALaterSubclass) {
    const LONG_PTR ownProc = GetWindowLongPtrA(changes.Handle(), GWLP_WNDPROC);
    ASSERT_EQ(DevListen::Start(host.Handle(), changes.Handle()), 0);
    auto other = std::make_unique<TOtherSubclass>(changes.Handle());
    DevListen::Stop();
    EXPECT_EQ(GetWindowLongPtrA(changes.Handle(), GWLP_WNDPROC), TOtherSubclass::Procedure());
    SendMessageA(changes.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("own"));
    EXPECT_EQ(changes.Texts(), (Texts{"own"}));
    EXPECT_EQ(other->Messages(), 1);

    ASSERT_EQ(DevListen::Start(host.Handle(), changes.Handle()), 0);
    ASSERT_TRUE(PassesDone(1));  // what follows is found by the device change
    bus.PlugDevice("ROOT0", 1, 0xEEFF, 0x0001);
    EXPECT_EQ(DeviceChange(0x8000), 0);
    ASSERT_TRUE(HostGot(1));
    EXPECT_EQ(host.Texts(), (Texts{"Connected Device: Grundig Digta"}));
    SendMessageA(changes.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("again"));
    EXPECT_EQ(changes.Texts(), (Texts{"own", "again"}));
    other->Remove();
    DevListen::Stop();
    EXPECT_EQ(GetWindowLongPtrA(changes.Handle(), GWLP_WNDPROC), ownProc);
}

TEST_F(Listener, StopWhileARemovalWaitsForTheHost) {
    bus.PlugDevice("ROOT0", 3, 0x07B4, 0x0201);
    ASSERT_EQ(DevListen::Start(host.Handle(), changes.Handle()), 0);
    ASSERT_TRUE(HostGot(1));
    ASSERT_TRUE(PassesDone(1));
    bus.Unplug("ROOT0", 3);
    DeviceChange(0x8004);
    // The host does not pump until it stops the listener: the listener waits
    // for its walk on the host thread, and the stop must answer that wait
    // (skipping the walk) rather than deadlock on the join.
    ASSERT_TRUE(WaitWithoutPumping([] { return vl::SynchronizePending(); }));
    DevListen::Stop();
    EXPECT_FALSE(DevListen::Running());
    EXPECT_EQ(bus.OpenHandles(), 0);
}

// A host that closes the device, or opens one, in answer to an arrival text:
// the listener waits for that very text, so the stop must not wait for it.
// The listener ends once the text is answered and leaves nothing behind.
TEST_F(Listener, ClosingOrOpeningFromAnArrivalTextLeavesNothingBehind) {
    bus.PlugDevice("ROOT0", 1, 0x07B4, 0x0206);
    bus.PlugDevice("HUB1", 1, 0xEEFF, 0x0001);  // walked after the first: never announced
    const LONG_PTR ownProc = GetWindowLongPtrA(changes.Handle(), GWLP_WNDPROC);
    struct Case {
        const char* what;
        std::function<int32_t()> nested;
        int32_t result;
        int running;  // listeners afterwards: the one opened from the text
    } cases[] = {
        // The listener beside a device of an unknown code: its close answers -1.
        {"close", [] { return CloseDevice(); }, -1, 0},
        {"open of the listener", [&] { return OpenDevice("COM1", host.Handle(), 999, changes.Handle()); }, 0, 1},
    };
    for (const Case& c : cases) {
        InitDeviceLibrary();
        DevListen::Presence().Reset();
        host.Clear();
        ASSERT_EQ(OpenDevice("COM1", host.Handle(), 5, changes.Handle()), -1) << c.what;
        ASSERT_TRUE(DevListen::Running()) << c.what;
        const std::set<DWORD> listeners = NewThreads(before);
        std::vector<int32_t> nested;
        host.onText = [&](const std::string&) {
            if (nested.empty()) nested.push_back(c.nested());
        };
        ASSERT_TRUE(HostGot(1)) << c.what;
        EXPECT_EQ(nested, std::vector<int32_t>{c.result}) << c.what;
        host.onText = nullptr;
        for (DWORD id : listeners) EXPECT_TRUE(PumpUntil([&] { return ThreadGone(id); })) << c.what;
        EXPECT_EQ(DevListen::Threads(), c.running) << c.what;
        ASSERT_TRUE(PassesDone(c.running)) << c.what;
        EXPECT_EQ(host.Texts().size(), c.running ? 2u : 1u) << c.what;  // the new listener's own arrivals
        DevListen::Stop();
        // A joined listener has set its ended event; its thread exits just after.
        EXPECT_TRUE(PumpUntil([&] { return NewThreads(before).empty(); })) << c.what;
        EXPECT_EQ(bus.OpenHandles(), 0) << c.what;
        EXPECT_EQ(GetWindowLongPtrA(changes.Handle(), GWLP_WNDPROC), ownProc) << c.what;
    }
}

TEST_F(Listener, NoControllerAnswersOneAndFailingRequestsDoNotSpin) {
    TFakeUsbHubApi empty;
    DevListen::SetUsbHubApi(&empty);
    EXPECT_EQ(DevListen::Start(host.Handle(), changes.Handle()), 1);
    EXPECT_FALSE(DevListen::Running());
    DevListen::SetUsbHubApi(&bus);

    bus.PlugDevice("ROOT0", 1, 0x07B4, 0x0206);
    bus.SetConnectionFails(true);
    ASSERT_EQ(DevListen::Start(host.Handle(), changes.Handle()), 0);
    ASSERT_TRUE(PassesDone(1));
    EXPECT_EQ(bus.ConnectionCalls(), 4);  // one walk of four unanswered ports
    EXPECT_TRUE(host.Texts().empty());
    PumpFor(300);  // a listener that walks on without a wake-up shows here
    EXPECT_EQ(DevListen::Passes(), 1);
    EXPECT_EQ(bus.ConnectionCalls(), 4);
    bus.SetConnectionFails(false);
    DeviceChange(0x8000);
    ASSERT_TRUE(HostGot(1));
    EXPECT_EQ(host.Texts()[0], "Connected Device: Olympus DS330");
}

TEST_F(Listener, DispatcherRunsItBesideADeviceAndAloneWithCode999) {
    bus.PlugDevice("ROOT0", 1, 0x07B4, 0x0209);
    InitDeviceLibrary();
    ASSERT_EQ(OpenDevice("COM1", host.Handle(), 999, changes.Handle()), 0);
    EXPECT_EQ(DeviceCode, kNoDevice);  // 999 is not stored
    ASSERT_TRUE(HostGot(1));
    EXPECT_EQ(host.Texts()[0], "Connected Device: Olympus DM-20");
    // An unknown device code still restarts the listener; the recorder stays
    // announced across the restart.
    EXPECT_EQ(OpenDevice("COM1", host.Handle(), 5, changes.Handle()), -1);
    EXPECT_TRUE(DevListen::Running());
    ASSERT_TRUE(PassesDone(1));  // the restarted listener has walked
    EXPECT_EQ(CloseDevice(), -1);
    EXPECT_FALSE(DevListen::Running());
    SetSkipListen(1);
    EXPECT_EQ(OpenDevice("COM1", host.Handle(), 999, changes.Handle()), 0);
    EXPECT_FALSE(DevListen::Running());
    SetSkipListen(0);
    EXPECT_EQ(host.Texts(), (Texts{"Connected Device: Olympus DM-20"}));
}

// SetMessageWindowHWND while the listener runs: later arrival and removal
// texts go to the window named last, as every other event does.
TEST_F(Listener, TextsFollowTheHostWindowNamedAfterTheStart) {
    THostWindow later;
    ASSERT_EQ(DevListen::Start(host.Handle(), changes.Handle()), 0);
    ASSERT_TRUE(PassesDone(1));
    HostWindow = later.Handle();  // what SetMessageWindowHWND does
    bus.PlugDevice("ROOT0", 2, 0x07B4, 0x0206);
    DeviceChange(0x8000);
    ASSERT_TRUE(PumpUntil([&] { return later.Texts().size() >= 1; }));
    bus.Unplug("ROOT0", 2);
    DeviceChange(0x8004);
    ASSERT_TRUE(PumpUntil([&] { return later.Texts().size() >= 2; }));
    EXPECT_EQ(later.Texts(), (Texts{"Connected Device: Olympus DS330", "DisConnected Device: Olympus DS330"}));
    EXPECT_TRUE(host.Texts().empty());
}

// A device-change window that another thread of the host owns (and pumps).
class TWindowOnOtherThread {
public:
    TWindowOnOtherThread() {
        HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, ready] {
            THostWindow window;
            window_ = &window;
            wnd_ = window.Handle();
            threadId_ = GetCurrentThreadId();
            SetEvent(ready);
            MSG m;
            while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
        });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
    }
    ~TWindowOnOtherThread() {
        PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND Handle() const { return wnd_; }
    // The texts the window got (read while its thread sends nothing to it).
    const std::vector<std::string>& Texts() const { return window_->Texts(); }

private:
    std::thread thread_;
    THostWindow* window_ = nullptr;
    HWND wnd_ = nullptr;
    DWORD threadId_ = 0;
};

TEST_F(Listener, DeviceChangeWindowOfAnotherThreadWakesTheListener) {
    TWindowOnOtherThread other;
    const LONG_PTR ownProc = GetWindowLongPtrA(other.Handle(), GWLP_WNDPROC);
    ASSERT_EQ(DevListen::Start(host.Handle(), other.Handle()), 0);
    ASSERT_TRUE(PassesDone(1));
    bus.PlugDevice("ROOT0", 1, 0xEEFF, 0x0001);
    // Windows tells that thread's window; the listener must hear of it.
    DWORD_PTR result = 1;
    ASSERT_TRUE(SendMessageTimeoutA(other.Handle(), WM_DEVICECHANGE, 7, 0, SMTO_NORMAL, 5000, &result));
    EXPECT_EQ(result, 0u);
    ASSERT_TRUE(HostGot(1));
    EXPECT_EQ(host.Texts(), (Texts{"Connected Device: Grundig Digta"}));
    // Other messages still reach the window's own procedure (on its thread;
    // the send returns once it has run there).
    SendMessageA(other.Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("own"));
    EXPECT_EQ(other.Texts(), (Texts{"own"}));
    DevListen::Stop();
    EXPECT_EQ(GetWindowLongPtrA(other.Handle(), GWLP_WNDPROC), ownProc);
}

}  // namespace
