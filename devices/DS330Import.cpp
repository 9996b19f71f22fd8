#include "devices/DS330Import.h"

namespace vl::dev::DS330Import {

const TRecorderFamily Family = {
    0, [] () -> TRecorderLib& { return Vendor().dsx; }, 5,
    /*voiceRecorder*/ false, /*powerUpFirst*/ true, /*initWithHostWindow*/ true};

}  // namespace vl::dev::DS330Import
