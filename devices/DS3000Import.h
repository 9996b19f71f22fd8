// Recorder family 1: the pocket recorders of "DSSUSB1.DLL".
#pragma once

#include "devices/DssRecorderAccess.h"

namespace vl::dev::DS3000Import {

extern const TRecorderFamily Family;

}  // namespace vl::dev::DS3000Import
