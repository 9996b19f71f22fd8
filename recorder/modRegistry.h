// Registry helpers: only what Windows needs and what other programs own.
#pragma once

#include <windows.h>

#include <string>

namespace vlpc {

// A string value (REG_SZ, REG_EXPAND_SZ) up to its first NUL, a DWORD as
// decimal text; "" on any failure or for other types.
std::string GetRegString(HKEY root, const std::string& keyPath, const std::string& valueName);
// Creates the key when needed and sets a REG_SZ value; true when both worked.
bool SaveRegString(HKEY root, const std::string& keyPath, const std::string& valueName,
                   const std::string& text);
// True when the key holds a value of that name (of any type).
bool RegValueExists(HKEY root, const std::string& keyPath, const std::string& valueName);
// Removes one value; true when it is gone afterwards.
bool DeleteRegValue(HKEY root, const std::string& keyPath, const std::string& valueName);

std::string TrimAtNull(const std::string& s);
std::string CutAtNull(const char* s);

}  // namespace vlpc
