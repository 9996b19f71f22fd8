// A settings file as the user's disk holds it when a write comes: exactly
// one disk block long, the device section (the foot switch's port) last, so
// that any write that makes it longer needs a block the full disk does not
// have.
#pragma once

#include <string>

namespace vl::test {

inline constexpr const char* kDeviceSection = "[VL2000]\r\nFSPort=513\r\n";

// head, a comment line that fills up, and the device section: 4096 bytes
// (empty when head is too long for one block).
inline std::string SettingsOfOneBlock(const std::string& head) {
    const std::string tail = kDeviceSection;
    const size_t frame = head.size() + 3 + tail.size();  // ";" and its line end
    if (frame > 4096) return {};
    return head + ";" + std::string(4096 - frame, '-') + "\r\n" + tail;
}

}  // namespace vl::test
