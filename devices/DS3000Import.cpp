/*
 * Defines recorder family 1, bound to the DSSUSB1 library, with all three startup flags off.
 */
#include "devices/DS3000Import.h"

namespace vl::dev::DS3000Import {

const TRecorderFamily Family = {
    1, [] () -> TRecorderLib& { return Vendor().dss1; }, 3,
    /*voiceRecorder*/ false, /*powerUpFirst*/ false, /*initWithHostWindow*/ false};

}  // namespace vl::dev::DS3000Import
