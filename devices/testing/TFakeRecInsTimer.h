// A hold clock the test sets by hand: "held 600 ms" is holdCounter = 600.
#pragma once

#include "devices/TRecInsTimer.h"

namespace vl::dev::testing {

class TFakeRecInsTimer : public TRecInsTimer {
public:
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool Enabled() const override { return enabled_; }

private:
    bool enabled_ = false;
};

}  // namespace vl::dev::testing
