/*
 * Converts between SYSTEMTIME and the "-"/"$" date texts. Writing pads the fields and adds the
 * time only when it is not midnight. Reading splits at the first blank and checks both parts with
 * ReadInts and ValidDate. Any bad part falls back to the current local time.
 */
#include "recorder/clsTrueFormat.h"

#include "recorder/modText.h"

#include <cstdio>

namespace vlpc {

namespace {
bool ValidDate(int d, int m, int y) {
    // February is given 29 here and loses one in non-leap years, so 29-02-1900 fails: 1900 is
    // divisible by 100 but not by 400.
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    int max = days[m - 1] - (m == 2 && !leap ? 1 : 0);
    return d <= max;
}

// Needs exactly three parts of one to four digits each, so signs, blanks and "05-03" are refused
// and stoi cannot overflow.
bool ReadInts(const std::string& s, char sep, int out[3]) {
    auto parts = SplitText(s, std::string(1, sep));
    if (parts.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        if (parts[i].empty() || parts[i].size() > 4) return false;
        for (char c : parts[i])
            if (c < '0' || c > '9') return false;
        out[i] = std::stoi(parts[i]);
    }
    return true;
}
}  // namespace

std::string clsTrueFormat::Date_FromDateToString(const std::optional<SYSTEMTIME>& value) {
    char buf[64];
    if (value) {
        const SYSTEMTIME& t = *value;
        // n is the length written, 10 for "05-03-2007", so the time part is appended right after
        // it.
        int n = std::snprintf(buf, sizeof buf, "%02u-%02u-%04u", t.wDay, t.wMonth, t.wYear);
        if (t.wHour || t.wMinute || t.wSecond)
            std::snprintf(buf + n, sizeof buf - n, " %02u$%02u$%02u", t.wHour, t.wMinute, t.wSecond);
        return buf;
    }
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Without a value, day, month and year are unpadded, as in "5-3-2007 14$07$09"; reading still
    // accepts this, since ReadInts takes one to four digits.
    std::snprintf(buf, sizeof buf, "%u-%u-%u %02u$%02u$%02u", now.wDay, now.wMonth, now.wYear, now.wHour,
                  now.wMinute, now.wSecond);
    return buf;
}

SYSTEMTIME clsTrueFormat::Date_FromStringToDate(const std::string& text) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    std::string s = TrimBlanks(text);
    std::string datePart = s, timePart;
    size_t blank = s.find(' ');
    if (blank != std::string::npos) {
        datePart = s.substr(0, blank);
        timePart = TrimBlanks(s.substr(blank + 1));
    }
    // t starts at zero, so a text without a time part reads as midnight.
    int d[3], t[3] = {0, 0, 0};
    if (!ReadInts(datePart, '-', d) || !ValidDate(d[0], d[1], d[2])) return now;
    if (!timePart.empty() && (!ReadInts(timePart, '$', t) || t[0] > 23 || t[1] > 59 || t[2] > 59)) return now;
    SYSTEMTIME r{};
    r.wDay = static_cast<WORD>(d[0]);
    r.wMonth = static_cast<WORD>(d[1]);
    r.wYear = static_cast<WORD>(d[2]);
    r.wHour = static_cast<WORD>(t[0]);
    r.wMinute = static_cast<WORD>(t[1]);
    r.wSecond = static_cast<WORD>(t[2]);
    // Day of the week filled in by a round trip through the file-time form.
    FILETIME ft;
    // If the conversion fails, r keeps the day of the week at zero.
    if (SystemTimeToFileTime(&r, &ft)) FileTimeToSystemTime(&ft, &r);
    return r;
}

}  // namespace vlpc
