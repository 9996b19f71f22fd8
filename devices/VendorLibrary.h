// Vendor libraries of the devices, loaded by name at run time from the
// loading program's folder, the system folders and folders the program
// added (not from the current folder).
#pragma once

#include <windows.h>

namespace vl::dev {

HMODULE LoadVendorLibrary(const char* name);

}  // namespace vl::dev
