// Recorder family 0: the pocket recorders of "DSXUSB.DLL".
#pragma once

#include "devices/DssRecorderAccess.h"

namespace vl::dev::DS330Import {

extern const TRecorderFamily Family;

}  // namespace vl::dev::DS330Import
