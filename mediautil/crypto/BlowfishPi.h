// Blowfish's starting tables: the fractional hexadecimal digits of pi.
#pragma once

#include <cstdint>

namespace vl::blowfish {

extern const uint32_t kInitP[18];
extern const uint32_t kInitS[4][256];

}  // namespace vl::blowfish
