/*
 * Table tests for the state-display rules: time texts and captions, the end-of-file cases by
 * state, and the warning ladder at a 900-second limit. Further tests cover the once-only beeps of
 * RecordLimitWarnings, the take-dependent limit stop, the record number with its fallbacks, and
 * the idle tips in both languages.
 */
#include "recorder/vleStateDisplay.h"

#include <gtest/gtest.h>

using namespace vlpc;

TEST(TimeText, MinutesAndSecondsWithoutHours) {
    struct Case {
        int32_t ms;
        const char* text;
    } cases[] = {{0, "00:00"},        {999, "00:00"},         {1000, "00:01"},     {59999, "00:59"},
                 {60000, "01:00"},    {125 * 60000, "125:00"}, {3599999, "59:59"}, {7530000, "125:30"}};
    // 999 ms shows as 00:00 because seconds are truncated, and 125 minutes stay minutes rather
    // than becoming hours.
    for (const Case& c : cases) EXPECT_EQ(TimeText(c.ms), c.text) << c.ms;
    EXPECT_EQ(PositionCaption(61000), "01:01  ");
    EXPECT_EQ(LengthCaption(61000, false), "Total length: 01:01");
    EXPECT_EQ(LengthCaption(61000, true), "Gesamtlänge: 01:01");
}

TEST(EndOfFileRule, StoppedNeedsALongFilePlayingDoesNot) {
    struct Case {
        int32_t state, len, pos;
        EndOfFile want;
    } cases[] = {
        {1, 2501, 2451, EndOfFile::Stopped},  // 50 ms before the end counts
        {1, 2501, 2450, EndOfFile::None},
        {1, 2500, 2500, EndOfFile::None},     // a short file that stopped by itself
        {2, 2000, 1950, EndOfFile::Playing},
        {2, 2000, 1949, EndOfFile::None},
        {8, 5000, 5000, EndOfFile::None},     // paused at the end: nothing
        {4, 5000, 5000, EndOfFile::None},
        {2, 0, 0, EndOfFile::None},
    };
    // States 8 and 4 never end the file, and a stopped file of 2500 ms is too short for the
    // Stopped rule even at its end.
    for (const Case& c : cases)
        EXPECT_EQ(EndOfFileRule(c.state, c.len, c.pos), c.want) << c.state << " " << c.len << " " << c.pos;
}

TEST(RecordLimit, LadderOfWarnings) {
    const int32_t max = 900;
    struct Case {
        int32_t lenMs;
        bool near;
        int warning;
        bool bring;
    } cases[] = {
        {(max - 61) * 1000, false, 0, false}, {(max - 60) * 1000, true, 0, false},
        {(max - 16) * 1000, true, 0, false},  {(max - 15) * 1000, true, 15, false},
        {(max - 12) * 1000, true, 15, false}, {(max - 10) * 1000, true, 10, true},
        {(max - 8) * 1000, true, 10, true},   {(max - 5) * 1000, true, 5, false},
        {(max - 4) * 1000, true, 5, false},
        {(max - 16) * 1000 + 500, true, 0, false},  // 884.5 s rounds to 884 (halves to even)
    };
    // With max 900, 840 s is the first length shown as near, and each warning holds until the next
    // step: 888 s still warns 15, and 892 s still warns 10.
    for (const Case& c : cases) {
        RecordLimitStep s = RecordLimitRule(c.lenMs, max);
        EXPECT_EQ(s.limitNear, c.near) << c.lenMs;
        EXPECT_EQ(s.warning, c.warning) << c.lenMs;
        EXPECT_EQ(s.bringToView, c.bring) << c.lenMs;
    }
    EXPECT_EQ(RecordLimitRule(885500, max).warning, 15);  // 885.5 rounds to 886
}

TEST(RecordLimit, EachWarningBeepsOnceUntilReset) {
    RecordLimitWarnings w;
    EXPECT_EQ(w.Warn(15), 1);
    EXPECT_EQ(w.Warn(15), 0);
    EXPECT_EQ(w.Warn(10), 2);
    EXPECT_EQ(w.Warn(10), 0);
    EXPECT_EQ(w.Warn(15), 0);  // the ten-second warning covers the first
    EXPECT_EQ(w.Warn(5), 3);
    EXPECT_EQ(w.Warn(5), 0);
    w.Reset();
    EXPECT_EQ(w.Warn(5), 3);
    // After Reset the five-second warning comes first and marks the other two as given, so
    // Warn(10) stays silent.
    EXPECT_EQ(w.Warn(10), 0);
}

TEST(RecordLimit, StopComparesPositionOrLengthByTake) {
    // An overwrite take stops by position whatever the length; an insert take stops by length
    // whatever the position.
    EXPECT_TRUE(RecordLimitReached(false, 900000, 0, 900));
    EXPECT_FALSE(RecordLimitReached(false, 899999, 950000, 900));
    EXPECT_TRUE(RecordLimitReached(true, 0, 900000, 900));
    EXPECT_FALSE(RecordLimitReached(true, 950000, 899999, 900));
}

TEST(RecordNumber, ExactFileNamesAndTheFallbacks) {
    RecordNumberInput in;
    in.listLoaded = true;
    for (int i = 1; i <= 10; ++i)
        in.entries.push_back("01.02.2026 10:0" + std::to_string(i % 10) + " (0:05) VLPC00" + std::to_string(i) + ".wav");
    in.currentFile = "C:\\dict\\vlpc003.wav";  // case differs: the same file on Windows
    EXPECT_EQ(RecordNumberRule(in).text, "VLPC-3/10 ");

    // A name that only contains an entry's name is another file.
    in.currentFile = "C:\\dict\\XVLPC003.wav";
    in.lengthText = "Total length: 00:03";
    // Not in the list and a length is shown: numbered as the next dictation, 11 of 11.
    EXPECT_EQ(RecordNumberRule(in).text, "VLPC-11/11 ");
    in.lengthText = " ";
    in.positionText = "00:00  ";
    // A blank length and a zero position give the dash form instead.
    EXPECT_EQ(RecordNumberRule(in).text, "VLPC -/- ");

    // Names with blanks are taken whole (after the length in brackets).
    in.entries = {"01.02.2026 10:00 (1:00) my memo.wav"};
    in.currentFile = "D:\\x\\my memo.wav";
    EXPECT_EQ(RecordNumberRule(in).text, "VLPC-1/1 ");

    RecordNumberInput none;
    none.bkz = "AB";
    // A list that was not loaded: with no current file it shows dashes and enables the new
    // command; with a file it is 1 of 1.
    RecordNumberResult r = RecordNumberRule(none);
    EXPECT_EQ(r.text, "AB -/- ");
    EXPECT_TRUE(r.enableNew);
    none.currentFile = "C:\\a.wav";
    r = RecordNumberRule(none);
    EXPECT_EQ(r.text, "AB-1/1 ");
    EXPECT_FALSE(r.enableNew);
}

TEST(IdleTip, ByHandsetAndLanguage) {
    EXPECT_EQ(IdleTipText(false, false), "\r\n\r\nTip: use the space key to start recording . . .");
    EXPECT_EQ(IdleTipText(true, false), "\r\n\r\nTip: lift Handset and press 1 . . .");
    EXPECT_EQ(IdleTipText(true, true), "\r\n\r\nTip: Hörer abnehmen und 1 drücken . . .");
    EXPECT_EQ(IdleTipText(false, true), "\r\n\r\nTip: benutzen Sie die Leertaste um die Aufnahme zu starten . . .");
}
