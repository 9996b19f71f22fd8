// The classes of OleGlue32.dll as its exports serve and register them, and
// what registration writes for each (the writing itself is the shared
// server code's).
#pragma once

#include "soundkernel/libshared/com/ComServer.h"

#include <string>
#include <vector>

namespace olehelper {

using ComClassInfo = vlcom::ComClass;
using vlcom::RegistryValue;
using vlcom::ClassRegistrationRoots;

extern const ComClassInfo kComClasses[3];
extern const vlcom::ComServer kOleGlue32Server;

// The keys and values one class of the library writes, in order.
std::vector<RegistryValue> ClassRegistration(const ComClassInfo& info, const std::string& modulePath);

}  // namespace olehelper
