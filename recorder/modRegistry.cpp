/*
 * Thin wrappers over the ANSI registry calls: each opens or creates the key for one call, reads,
 * writes, tests or deletes one value, and closes the key again. An empty value name addresses the
 * key's default value. Failures come back as "" or false, not as error codes.
 */
#include "recorder/modRegistry.h"

#include <cstring>

namespace vlpc {

std::string TrimAtNull(const std::string& s) {
    size_t p = s.find('\0');
    return p == std::string::npos ? s : s.substr(0, p);
}

std::string CutAtNull(const char* s) { return s ? std::string(s) : std::string(); }

std::string GetRegString(HKEY root, const std::string& keyPath, const std::string& valueName) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return "";
    // Only 1024 bytes are offered to the call, so the last byte stays zero even for a string
    // stored without its terminator.
    char buf[1025] = {};
    DWORD type = 0, size = 1024;
    std::string result;
    if (RegQueryValueExA(k, valueName.empty() ? nullptr : valueName.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS) {
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // size counts the stored terminator: "abc" comes back as 4 bytes and is cut to "abc".
            // A value longer than 1024 bytes fails the query and gives "".
            result = TrimAtNull(std::string(buf, size));
        } else if (type == REG_DWORD && size >= 4) {
            DWORD v;
            std::memcpy(&v, buf, 4);
            result = std::to_string(v);
        }
    }
    RegCloseKey(k);
    return result;
}

bool SaveRegString(HKEY root, const std::string& keyPath, const std::string& valueName,
                   const std::string& text) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(root, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &k,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // The length passed includes the terminating NUL that REG_SZ data carries.
    bool ok = RegSetValueExA(k, valueName.empty() ? nullptr : valueName.c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
}

bool RegValueExists(HKEY root, const std::string& keyPath, const std::string& valueName) {
    HKEY k = nullptr;
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS) return false;
    bool ok = RegQueryValueExA(k, valueName.empty() ? nullptr : valueName.c_str(), nullptr, nullptr, nullptr,
                               nullptr) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
}

bool DeleteRegValue(HKEY root, const std::string& keyPath, const std::string& valueName) {
    HKEY k = nullptr;
    // A key that cannot be opened counts as holding no such value, so the result is true.
    if (RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_SET_VALUE, &k) != ERROR_SUCCESS) return true;
    LONG r = RegDeleteValueA(k, valueName.empty() ? nullptr : valueName.c_str());
    RegCloseKey(k);
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

}  // namespace vlpc
