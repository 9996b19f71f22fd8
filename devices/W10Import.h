// Recorder family 2: the pocket recorders of "VVRUSB.DLL".
#pragma once

#include "devices/DssRecorderAccess.h"

namespace vl::dev::W10Import {

extern const TRecorderFamily Family;

}  // namespace vl::dev::W10Import
