#include "devices/VendorLibrary.h"

namespace vl::dev {

HMODULE LoadVendorLibrary(const char* name) {
    HMODULE h = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    // A system without the restricted search order refuses the flag.
    if (!h && GetLastError() == ERROR_INVALID_PARAMETER) h = LoadLibraryA(name);
    return h;
}

}  // namespace vl::dev
