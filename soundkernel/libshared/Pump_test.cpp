// The tests' message pump: what waits is run even when the thread was held
// for the whole time given (as on a loaded machine), a wait that runs out
// looks once more before it answers, and a posted message is waited for
// until it has been handled.
#include "soundkernel/libshared/testing/Pump.h"

#include "soundkernel/libshared/D6DLLSynchronizer.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using vl::test::PumpFor;
using vl::test::PumpUntil;
using vl::test::PumpUntilHandled;

constexpr UINT kPoke = WM_APP + 7;

// A message-only window that counts the pokes it handled.
class TPoked {
public:
    TPoked() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = kClass;
        RegisterClassA(&wc);  // a second registration fails harmlessly
        wnd_ = CreateWindowA(kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(wnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TPoked() { DestroyWindow(wnd_); }
    TPoked(const TPoked&) = delete;
    TPoked& operator=(const TPoked&) = delete;

    bool Poke() const { return PostMessageA(wnd_, kPoke, 0, 0) != 0; }
    HWND Handle() const { return wnd_; }
    int Pokes() const { return pokes_; }

private:
    static constexpr const char* kClass = "VLTestPoked";
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
        if (msg != kPoke) return DefWindowProcA(wnd, msg, wp, lp);
        if (auto* self = reinterpret_cast<TPoked*>(GetWindowLongPtrA(wnd, GWLP_USERDATA))) ++self->pokes_;
        return 0;
    }
    HWND wnd_ = nullptr;
    int pokes_ = 0;
};

// A posted message and a worker's request wait; PumpFor runs both, also
// when its time had passed before it first looked (0: the thread was held
// for the whole time).
TEST(Pump, PumpForRunsWhatWaitsEvenWhenItsTimeHasPassed) {
    vl::TSyncHelper sync;
    sync.SetWakeOnRequest(false);  // the request waits for the pump itself
    TPoked window;
    for (DWORD ms : {0u, 50u}) {
        bool ran = false;
        std::thread([&] { vl::Queue([&] { ran = true; }); }).join();
        ASSERT_TRUE(vl::SynchronizePending());
        const int pokes = window.Pokes();
        ASSERT_TRUE(window.Poke());
        PumpFor(ms);
        EXPECT_TRUE(ran) << ms;
        EXPECT_EQ(window.Pokes(), pokes + 1) << ms;
        EXPECT_FALSE(vl::SynchronizePending()) << ms;
    }
}

// The thread is held past the bound (as on a loaded machine) just as what it
// waits for comes: it is still seen.
TEST(Pump, PumpUntilLooksOnceMoreWhenItsBoundRunsOut) {
    TPoked window;
    bool held = false;
    const bool seen = PumpUntil(
        [&] {
            if (!held) {
                held = true;
                Sleep(80);  // the thread held past the bound
                window.Poke();
            }
            return window.Pokes() > 0;
        },
        50);
    EXPECT_TRUE(seen);
}

TEST(Pump, PumpUntilHandledWaitsForEveryPostedMessage) {
    TPoked window, other;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(window.Poke());
    ASSERT_TRUE(other.Poke());
    EXPECT_TRUE(PumpUntilHandled(kPoke, window.Handle()));
    EXPECT_EQ(window.Pokes(), 3);
    EXPECT_TRUE(PumpUntilHandled(kPoke));  // any window of this thread
    EXPECT_EQ(other.Pokes(), 1);
}

}  // namespace
