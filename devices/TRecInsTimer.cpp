/*
 * The real hold timer: a high-resolution timer ticking every kTickMs. While it is enabled, each
 * tick adds kTickMs to holdCounter.
 */
#include "devices/TRecInsTimer.h"

#include "devices/THighResTimer.h"

namespace vl::dev {

namespace {

class THighResRecInsTimer final : public TRecInsTimer {
public:
    THighResRecInsTimer() {
        timer_.SetResolution(kTickMs);
        // This runs on the timer's thread, so it relies on holdCounter being atomic.
        timer_.OnTimer = [this] { holdCounter += kTickMs; };
    }
    void SetEnabled(bool enabled) override { timer_.SetEnabled(enabled); }
    bool Enabled() const override { return timer_.Enabled(); }

private:
    THighResTimer timer_;
};

}  // namespace

std::unique_ptr<TRecInsTimer> MakeRecInsTimer() { return std::make_unique<THighResRecInsTimer>(); }

}  // namespace vl::dev
