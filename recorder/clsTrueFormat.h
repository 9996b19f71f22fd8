// Date texts with "-" between day, month and year and "$" between hours,
// minutes and seconds (safe in file names): "05-03-2007 14$07$09".
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace vlpc {

class clsTrueFormat {
public:
    // A date value (its time part shown when it is not midnight); no value:
    // the current date and time, with day, month and year not padded.
    static std::string Date_FromDateToString(const std::optional<SYSTEMTIME>& value);
    // Reads such a text back; a text not in that form gives the current date and time.
    static SYSTEMTIME Date_FromStringToDate(const std::string& text);
};

}  // namespace vlpc
