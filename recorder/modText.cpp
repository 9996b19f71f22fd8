/*
 * Text, path and number helpers on 8-bit strings. Case changes use the system's ANSI rules.
 * Numbers are written with the user's regional decimal sign and read with either a comma or a dot.
 */
#include "recorder/modText.h"

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vlpc {

std::string TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

std::string LowerCase(std::string_view s) {
    std::string r(s);
    if (!r.empty()) CharLowerBuffA(r.data(), static_cast<DWORD>(r.size()));
    return r;
}

std::string UpperCase(std::string_view s) {
    std::string r(s);
    if (!r.empty()) CharUpperBuffA(r.data(), static_cast<DWORD>(r.size()));
    return r;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    // Lowering keeps the length. Plain ASCII is compared here (a name is
    // often compared with every file of a large folder); any other byte
    // takes the system's lowering.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 0x80 || y >= 0x80) return LowerCase(a.substr(i)) == LowerCase(b.substr(i));
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + ('a' - 'A'));
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + ('a' - 'A'));
        if (x != y) return false;
    }
    return true;
}

bool EndsWithNoCase(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && EqualsNoCase(s.substr(s.size() - tail.size()), tail);
}

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

std::vector<std::string> SplitText(std::string_view s, std::string_view sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        // An empty sep returns s whole as one part. "a,,b" split at "," gives "a", "", "b", and ""
        // gives one empty part.
        size_t p = sep.empty() ? std::string_view::npos : s.find(sep, start);
        if (p == std::string_view::npos) {
            parts.emplace_back(s.substr(start));
            return parts;
        }
        parts.emplace_back(s.substr(start, p - start));
        start = p + sep.size();
    }
}

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
    size_t slash = path.find_last_of("\\/");
    size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "C:\a.b\c" with ".bmp" gives
    // "C:\a.b\c.bmp", while "x.wav" gives "x.bmp".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ext;
    return path.substr(0, dot) + ext;
}

std::string FileNameOf(const std::string& path) {
    size_t p = path.find_last_of("\\/");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string FolderOf(const std::string& path) {
    size_t p = path.find_last_of("\\/");
    // "C:\x.exe" gives "C:", without the separator.
    return p == std::string::npos ? std::string() : path.substr(0, p);
}

std::string StripTrailingBackslash(std::string s) {
    while (!s.empty() && (s.back() == '\\' || s.back() == '/')) s.pop_back();
    return s;
}

namespace {
char RegionalDecimal() {
    char buf[8] = {};
    // GetLocaleInfoA counts the terminating NUL, so a result above 1 means at least one character.
    // Only the first is used, and '.' is the fallback.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf) > 1 && buf[0]) return buf[0];
    return '.';
}
}  // namespace

std::string FormatRegionalNumber(double v) {
    // As the runtime's Str/CStr: the shortest form that reads back, no grouping.
    char buf[64];
    // Whole numbers below 1e15 print without a decimal part, so 3.0 gives "3". Other values take
    // 15 significant digits, and their dot becomes the regional sign: 1.5 gives "1,5" under a
    // comma setting.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
        return buf;
    }
    std::snprintf(buf, sizeof buf, "%.15g", v);
    std::string s = buf;
    char d = RegionalDecimal();
    for (char& c : s)
        if (c == '.') c = d;
    return s;
}

double ParseNumber(std::string_view s) {
    std::string t = TrimBlanks(s);
    // Commas become dots before strtod, so "1,5" and "1.5" both read as 1.5. Text without a
    // leading number gives 0.
    for (char& c : t)
        if (c == ',') c = '.';
    return std::strtod(t.c_str(), nullptr);
}

long ParseLong(std::string_view s) {
    std::string t = TrimBlanks(s);
    // Base 10 only: "12abc" gives 12, and text without digits gives 0.
    return std::strtol(t.c_str(), nullptr, 10);
}

}  // namespace vlpc
