/*
 * Checks both directions of the date text format: padded output, the time left out at midnight,
 * reading its own texts back, and the current date for malformed or impossible texts.
 */
#include "recorder/clsTrueFormat.h"

#include <gtest/gtest.h>

namespace {

using vlpc::clsTrueFormat;

SYSTEMTIME At(int d, int m, int y, int h = 0, int mi = 0, int s = 0) {
    SYSTEMTIME t{};
    t.wDay = d; t.wMonth = m; t.wYear = y; t.wHour = h; t.wMinute = mi; t.wSecond = s;
    return t;
}

TEST(TrueFormat, DateTexts) {
    EXPECT_EQ(clsTrueFormat::Date_FromDateToString(At(5, 3, 2007, 14, 7, 9)), "05-03-2007 14$07$09");
    EXPECT_EQ(clsTrueFormat::Date_FromDateToString(At(5, 3, 2007)), "05-03-2007");
    // One second past midnight is enough to print the time part.
    EXPECT_EQ(clsTrueFormat::Date_FromDateToString(At(31, 12, 1999, 0, 0, 1)), "31-12-1999 00$00$01");
    // No date: now, with day, month and year unpadded, and a time part.
    std::string now = clsTrueFormat::Date_FromDateToString(std::nullopt);
    EXPECT_NE(now.find('$'), std::string::npos);
    EXPECT_NE(now.find('-'), std::string::npos);
}

TEST(TrueFormat, ReadsItsOwnTextsBack) {
    SYSTEMTIME t = clsTrueFormat::Date_FromStringToDate("05-03-2007 14$07$09");
    EXPECT_EQ(t.wDay, 5); EXPECT_EQ(t.wMonth, 3); EXPECT_EQ(t.wYear, 2007);
    EXPECT_EQ(t.wHour, 14); EXPECT_EQ(t.wMinute, 7); EXPECT_EQ(t.wSecond, 9);
    t = clsTrueFormat::Date_FromStringToDate("5-3-2007");
    EXPECT_EQ(t.wDay, 5); EXPECT_EQ(t.wHour, 0);

    SYSTEMTIME now;
    GetLocalTime(&now);
    // Each bad text fails a different check: empty, 31 February, wrong separator, hour 25,
    // non-digits, and only two parts.
    for (const char* bad : {"", "31-02-2007", "05.03.2007", "05-03-2007 25$00$00", "a-b-c", "05-03"}) {
        SYSTEMTIME r = clsTrueFormat::Date_FromStringToDate(bad);
        // Only the year is compared, because the fallback is the time of the call, which can
        // differ from now in its smaller fields.
        EXPECT_EQ(r.wYear, now.wYear) << bad;  // the current date (around a new year the test may be off)
    }
}

}  // namespace
