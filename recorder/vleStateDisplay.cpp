/*
 * Computes the state display's texts and decisions from plain numbers and strings. These are
 * minute-second texts, whether a shown position means the end of the file, the warning ladder near
 * the record limit, the record number from the clip list and the idle hint. Only
 * RecordLimitWarnings keeps state: three flags that make each warning sound once until Reset.
 */
#include "recorder/vleStateDisplay.h"

#include "recorder/modText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vlpc {

namespace {
std::string TwoDigits(long v) {
    char buf[24];
    // The sign goes before the padded absolute value, so -5 gives "-05".
    std::snprintf(buf, sizeof buf, v < 0 ? "-%02ld" : "%02ld", std::labs(v));
    return buf;
}
}  // namespace

std::string TimeText(int32_t ms) {
    // 7530000 ms: s = 7530, m = 125, seconds left 30, giving "125:30".
    long s = ms / 1000;  // truncated toward zero
    long m = s / 60;
    return TwoDigits(m) + ":" + TwoDigits(s - 60 * m);
}

std::string PositionCaption(int32_t posMs) { return TimeText(posMs) + "  "; }

std::string LengthCaption(int32_t lenMs, bool german) {
    return (german ? "Gesamtlänge: " : "Total length: ") + TimeText(lenMs);
}

EndOfFile EndOfFileRule(int32_t state, int32_t lenMs, int32_t posMs) {
    if (lenMs == 0) return EndOfFile::None;
    // Widened so pos + 50 cannot overflow near the int32 limit; with state 1 and len 2501, pos
    // 2451 already counts as the end.
    int64_t pos = posMs;
    if (state == 1 && lenMs >= 2501 && pos + 50 >= lenMs) return EndOfFile::Stopped;
    if (state == 2 && pos + 50 >= lenMs) return EndOfFile::Playing;
    return EndOfFile::None;
}

RecordLimitStep RecordLimitRule(int32_t lenMs, int32_t maxSeconds) {
    RecordLimitStep r;
    double l = std::nearbyint(lenMs / 1000.0);  // the default rounding mode: halves to even
    if (l >= maxSeconds - 60) r.limitNear = true;
    // With max 900, 885.5 s rounds to 886, which is at least 885 and below 890: warning 15 and
    // limitNear. The ladder tests the smallest remaining time first, so only one warning is set.
    if (l >= maxSeconds - 5) {
        r.warning = 5;
    } else if (l >= maxSeconds - 10) {
        r.warning = 10;
        r.bringToView = true;
    } else if (l >= maxSeconds - 15) {
        r.warning = 15;
    }
    return r;
}

bool RecordLimitReached(bool takeIsInsert, int32_t posMs, int32_t lenMs, int32_t maxSeconds) {
    double v = (takeIsInsert ? lenMs : posMs) / 1000.0;
    return v >= maxSeconds;
}

int RecordLimitWarnings::Warn15() {
    if (warned15_) return 0;
    warned15_ = true;
    return 1;
}

int RecordLimitWarnings::Warn10() {
    // The 10-second warning also silences a later 15-second one; Warn5 does the same for both.
    warned15_ = true;
    if (warned10_) return 0;
    warned10_ = true;
    return 2;
}

int RecordLimitWarnings::Warn5() {
    warned15_ = warned10_ = true;
    if (warned5_) return 0;
    warned5_ = true;
    return 3;
}

int RecordLimitWarnings::Warn(int warning) {
    switch (warning) {
        case 15: return Warn15();
        case 10: return Warn10();
        case 5: return Warn5();
        default: return 0;
    }
}

std::string ClipEntryFileName(const std::string& entry) {
    size_t paren = entry.find(')');
    // Trimmed, so blanks inside the name survive: "(1:00) my memo.wav" gives "my memo.wav".
    if (paren != std::string::npos) return TrimBlanks(entry.substr(paren + 1));
    size_t blank = entry.rfind(' ');
    return blank == std::string::npos ? entry : entry.substr(blank + 1);
}

RecordNumberResult RecordNumberRule(const RecordNumberInput& in) {
    RecordNumberResult r;
    if (!in.listLoaded) {
        if (!in.currentFile.empty()) {
            r.text = in.bkz + "-1/1 ";
        } else {
            r.text = in.bkz + " -/- ";
            r.enableNew = true;
        }
        return r;
    }
    const size_t count = in.entries.size();
    const std::string current = FileNameOf(in.currentFile);
    size_t n = 0;
    // Positions are 1-based; an empty current file skips the search and falls back below.
    for (size_t i = 1; i <= count && !current.empty(); ++i) {
        if (EqualsNoCase(ClipEntryFileName(in.entries[i - 1]), current)) {
            n = i;
            break;
        }
    }
    if (n != 0) {
        r.text = in.bkz + "-" + std::to_string(n) + "/" + std::to_string(count) + " ";
    } else if (TrimBlanks(in.lengthText).empty() && Contains(in.positionText, "00:00")) {
        r.text = in.bkz + " -/- ";
    } else {
        r.text = in.bkz + "-" + std::to_string(count + 1) + "/" + std::to_string(count + 1) + " ";
    }
    return r;
}

std::string IdleTipText(bool usbPhone, bool german) {
    std::string tip = "\r\n\r\n";
    if (usbPhone)
        tip += german ? "Tip: Hörer abnehmen und 1 drücken . . ." : "Tip: lift Handset and press 1 . . .";
    else
        tip += german ? "Tip: benutzen Sie die Leertaste um die Aufnahme zu starten . . ."
                      : "Tip: use the space key to start recording . . .";
    return tip;
}

}  // namespace vlpc
