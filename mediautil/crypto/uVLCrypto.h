// The library's default key: used when a caller passes an empty key.
#pragma once

#include <string>

namespace vl::crypto {

// Settings file place of the default key; when the value is missing or empty
// the library's built-in key is used.
inline constexpr const char* kKeySection = "VLCrypto";
inline constexpr const char* kKeyName = "DefaultKey";

// The built-in key (54 characters), built at run time from a byte table so it
// is never stored as text. Callers must not log or show it.
std::string BuildDefaultKey();

// The key for a call: the caller's key, or when that is empty the setting,
// or when that is empty too the built-in key.
std::string EffectiveKey(const char* key);

}  // namespace vl::crypto
