/*
 * String helpers for the messaging texts: trimming spaces, lowercasing, splitting on a separator,
 * parsing decimal numbers, and editing "##"-separated lists of handle numbers.
 */
#include "messaging/modHelper.h"

#include <cctype>
#include <climits>

namespace vlmsg {

std::string TrimBlanks(const std::string& s) {
    // Only the space character counts as a blank; tabs and line breaks stay.
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(' ');
    return s.substr(b, e - b + 1);
}

std::string LowerCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> SplitText(const std::string& s, const std::string& separator) {
    std::vector<std::string> parts;
    // Empty input gives no parts, while "###" split on "###" gives two empty parts; "a###b" gives
    // "a" and "b".
    if (s.empty()) return parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(separator, start);
        if (at == std::string::npos) break;
        parts.push_back(s.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(s.substr(start));
    return parts;
}

namespace {

// Shared by ParseLong and ParseHandle: after trimming it accepts an optional sign (when allowed)
// followed by at least one digit and nothing else.
std::optional<long long> ParseDecimal(const std::string& raw, bool allowSign) {
    std::string s = TrimBlanks(raw);
    size_t i = 0;
    bool negative = false;
    if (allowSign && i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i == s.size()) return std::nullopt;
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
        // Checked after every digit, so the long long cannot overflow; "4294967296" fails even as
        // a handle.
        if (v > 0xFFFFFFFFLL) return std::nullopt;
    }
    return negative ? -v : v;
}

}  // namespace

std::optional<int32_t> ParseLong(const std::string& s) {
    auto v = ParseDecimal(s, true);
    // "2147483648" is rejected here, while "-2147483648" passes as INT32_MIN.
    if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(*v);
}

std::optional<uintptr_t> ParseHandle(const std::string& s) {
    auto v = ParseDecimal(s, false);
    if (!v) return std::nullopt;
    return static_cast<uintptr_t>(*v);
}

std::string HandleText(uintptr_t handle) { return std::to_string(static_cast<unsigned long long>(handle)); }

std::string AppendHandleEntry(const std::string& list, const std::string& handle) {
    return list.empty() ? handle : list + "##" + handle;
}

std::string RemoveHandleEntry(const std::string& list, const std::string& handle) {
    std::vector<std::string> entries = SplitText(list, "##");
    // Searches from the back and compares whole entries, so only the last equal entry goes:
    // "12##99##12" without 12 becomes "12##99", and "123" never matches 12.
    for (size_t i = entries.size(); i-- > 0;) {
        if (entries[i] == handle) {
            entries.erase(entries.begin() + static_cast<long>(i));
            break;
        }
    }
    std::string out;
    for (size_t i = 0; i < entries.size(); ++i) out += (i ? "##" : "") + entries[i];
    return out;
}

// An empty folder becomes a lone backslash.
std::string WithTrailingBackslash(const std::string& folder) {
    if (!folder.empty() && folder.back() == '\\') return folder;
    return folder + "\\";
}

}  // namespace vlmsg
