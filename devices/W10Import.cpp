#include "devices/W10Import.h"

namespace vl::dev::W10Import {

const TRecorderFamily Family = {
    2, [] () -> TRecorderLib& { return Vendor().vvr; }, 2,
    /*voiceRecorder*/ true, /*powerUpFirst*/ false, /*initWithHostWindow*/ false};

}  // namespace vl::dev::W10Import
