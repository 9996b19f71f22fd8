// File names that come from outside (a drag source, a recorder's control):
// made into, or checked as, one plain file-name component, so that a name
// joined to a folder can never reach outside it.
#pragma once

#include <string>

namespace vl {

// A name made into one file-name component: the text after the last "\",
// "/" or drive colon, characters Windows forbids (control characters, line
// ends included) replaced by "_", trailing dots and blanks removed, and a
// reserved device name (CON, NUL, COM1, ...) given a leading "_". Empty when
// nothing usable remains (empty, "." or "..").
std::string SafeFileNameComponent(const std::string& offered);
// True when name is already one valid component (SafeFileNameComponent
// would leave it unchanged and it is not empty).
bool IsSafeFileNameComponent(const std::string& name);

}  // namespace vl
