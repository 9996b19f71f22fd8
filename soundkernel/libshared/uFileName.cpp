/*
 * Reduces an offered name to one file-name component: the path is cut, forbidden characters are
 * replaced, edge dots and blanks are trimmed, and device names are prefixed.
 */
#include "soundkernel/libshared/uFileName.h"

#include <cctype>
#include <cstring>

namespace vl {

namespace {

// Only the text before the first dot is compared, with trailing blanks removed and case ignored,
// so "com1.txt" and "Nul .log" match. "COM10" is five characters long and does not.
bool IsReservedDeviceName(const std::string& name) {
    // Windows resolves these names to devices in any folder, with any extension.
    std::string stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ') stem.pop_back();
    std::string upper;
    for (char c : stem) upper += char(std::toupper(static_cast<unsigned char>(c)));
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* d : kDevices)
        if (upper == d) return true;
    if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
        upper[3] >= '0' && upper[3] <= '9')
        return true;
    return false;
}

}  // namespace

std::string SafeFileNameComponent(const std::string& offered) {
    size_t cut = offered.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? offered : offered.substr(cut + 1);
    for (char& c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 32 || std::strchr("<>\"|?*", c)) c = '_';
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    while (!name.empty() && name.front() == ' ') name.erase(name.begin());
    if (name.empty()) return {};
    // Example: "..\\con.txt " becomes "con.txt " after the cut, then "con.txt" after trimming,
    // then "_con.txt". ".." trims to empty.
    if (IsReservedDeviceName(name)) name.insert(name.begin(), '_');
    return name;
}

// Any name the cleaning would change fails, for instance one with "/" or a trailing dot.
bool IsSafeFileNameComponent(const std::string& name) { return !name.empty() && SafeFileNameComponent(name) == name; }

}  // namespace vl
