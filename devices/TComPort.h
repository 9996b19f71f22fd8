// The serial port component as the device modules use it.
#pragma once

#include "devices/TCustomComPort.h"

namespace vl::dev {

class TComPort : public TCustomComPort {
public:
    using TCustomComPort::TCustomComPort;
};

}  // namespace vl::dev
