// The hold timer of the Grundig microphone's record key: while enabled it
// adds 50 to the hold counter every 50 ms, so the counter tells how long the
// key has been held. Tests stand a clock of their own in its place.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace vl::dev {

class TRecInsTimer {
public:
    static constexpr int32_t kTickMs = 50;

    virtual ~TRecInsTimer() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool Enabled() const = 0;

    // Milliseconds counted; increased by the timer thread, read and cleared on
    // the host thread.
    std::atomic<int32_t> holdCounter{0};
};

// The real one: a THighResTimer with a 50 ms period.
std::unique_ptr<TRecInsTimer> MakeRecInsTimer();

}  // namespace vl::dev
