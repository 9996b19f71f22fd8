// The list of the kernel's export command (22) as a caller builds it: a
// one-dimensional SAFEARRAY descriptor over elements of 20 bytes (start ms,
// end ms, address of the target path).
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace vl::test {

class TExportList {
public:
    // One part; target must outlive the list.
    TExportList(double startMs, double endMs, const std::string& target) {
        const char* path = target.c_str();
        std::memcpy(element_, &startMs, 8);
        std::memcpy(element_ + 8, &endMs, 8);
        std::memcpy(element_ + 16, &path, 4);
        sa_.cDims = 1;
        sa_.cbElements = 20;
        sa_.pvData = element_;
        sa_.rgsabound[0].cElements = 1;
    }
    TExportList(const TExportList&) = delete;
    TExportList& operator=(const TExportList&) = delete;

    // The command's slot value: the descriptor's address.
    int32_t Slot() const { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(&sa_)); }

private:
    uint8_t element_[20] = {};
    SAFEARRAY sa_{};
};

}  // namespace vl::test
