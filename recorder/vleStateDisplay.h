// Rules of the recorder's state display: time texts, the end of a played
// file, the warnings before the recordable time runs out, the record number
// and the idle tip. Plain functions; the main window applies their results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vlpc {

// State colours as 0x00BBGGRR colour numbers.
inline constexpr uint32_t kColourRecording = 240;        // red
inline constexpr uint32_t kColourReady = 10319940;       // steel blue
inline constexpr uint32_t kColourNormal = 0x80000002;    // system colour: active title bar
inline constexpr uint32_t kColourLimitNear = 33023;      // orange

// Minutes and seconds of a time in milliseconds, each at least two digits;
// minutes are not folded into hours (125 min -> "125:00").
std::string TimeText(int32_t ms);
std::string PositionCaption(int32_t posMs);  // TimeText followed by two blanks
std::string LengthCaption(int32_t lenMs, bool german);

// End of the file while showing the position: a stopped file of at least
// 2501 ms at its end, or a playing file at its end (which is then paused).
enum class EndOfFile { None, Stopped, Playing };
EndOfFile EndOfFileRule(int32_t state, int32_t lenMs, int32_t posMs);

// Warnings before the recordable time runs out.
struct RecordLimitStep {
    bool limitNear = false;  // orange look: the last 60 s
    int warning = 0;         // 15, 10 or 5 seconds left; 0 none
    bool bringToView = false;
};
// lenMs rounded to whole seconds (halves to even) against max seconds.
RecordLimitStep RecordLimitRule(int32_t lenMs, int32_t maxSeconds);
// True when the take reached the limit: an overwrite take by its position,
// an insert take by the dictation's length.
bool RecordLimitReached(bool takeIsInsert, int32_t posMs, int32_t lenMs, int32_t maxSeconds);

// The three warnings; each gives its beeps once until Reset.
class RecordLimitWarnings {
public:
    int Warn15();  // beeps to give now: 1 or 0
    int Warn10();  // 2 or 0
    int Warn5();   // 3 or 0
    int Warn(int warning);
    void Reset() { warned15_ = warned10_ = warned5_ = false; }

private:
    bool warned15_ = false;
    bool warned10_ = false;
    bool warned5_ = false;
};

// The file name a clip-list entry names: the text after its first ")"
// (the list shows "date (m:ss) name.wav"), else after its last blank.
std::string ClipEntryFileName(const std::string& entry);

// Record number: the current dictation's place in the clip list and its length.
// listLoaded false: the list could not be read. The entry must name the
// current file exactly (whole file name, case ignored as Windows does).
struct RecordNumberInput {
    std::string bkz = "VLPC";
    bool listLoaded = false;
    std::vector<std::string> entries;
    std::string currentFile;
    std::string lengthText;    // lblLen
    std::string positionText;  // lblPos1
};
struct RecordNumberResult {
    std::string text;
    bool enableNew = false;  // cmdNEW gets enabled
};
RecordNumberResult RecordNumberRule(const RecordNumberInput& in);

// The idle tip: two line breaks, then the hint for the handset or the space key.
std::string IdleTipText(bool usbPhone, bool german);

}  // namespace vlpc
