#include "soundkernel/uKernelState.h"

namespace vl {

TKernelClock& KernelClock() {
    static TKernelClock clock;
    return clock;
}

}  // namespace vl
