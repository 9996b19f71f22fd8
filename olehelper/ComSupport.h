// The OLE helper's classes stand on the shared COM scaffolding of
// soundkernel/libshared/com; the text conversions are used here under their
// own names. Trace lines go to the debugger output.
#pragma once

#include "soundkernel/libshared/com/ComModule.h"
#include "soundkernel/libshared/com/DispatchImpl.h"

namespace olehelper {

using vlcom::AnsiToBstr;
using vlcom::BstrToAnsi;
using vlcom::CodePageToBstr;

// One line to the debugger output.
void Trace(const char* text);

}  // namespace olehelper
