/*
 * Reads and writes the recorder's settings through GetPrivateProfileStringA and vl::WriteIniValue.
 * Every function maps an empty section to kDefaultSection through SectionOr. ReadIni falls back to
 * SettingsFileName when no file is given, while WriteIniFile falls back to the bare "verolan.ini"
 * instead.
 */
#include "recorder/modIni.h"

#include "recorder/modText.h"
#include "soundkernel/libshared/uIniFile.h"

#include <windows.h>

namespace vlpc {

std::string SettingsFileName = "verolan.ini";

namespace {
const char* SectionOr(const std::string& s) { return s.empty() ? kDefaultSection : s.c_str(); }
}  // namespace

std::string ReadIni(const std::string& section, const std::string& key, const std::string& def,
                    const std::string& file) {
    const std::string& f = file.empty() ? SettingsFileName : file;
    char buf[256] = {};
    // The empty default makes a missing key and an empty value both return 0, so both yield def;
    // since the size 255 counts the terminator, at most 254 characters come back.
    DWORD n = GetPrivateProfileStringA(SectionOr(section), key.c_str(), "", buf, 255, f.c_str());
    if (n >= 1) return TrimBlanks(std::string(buf, n));
    return def;
}

bool WriteIni(const std::string& section, const std::string& key, const std::string& value) {
    return vl::WriteIniValue(SettingsFileName, SectionOr(section), key, value.c_str());
}

bool WriteIniFile(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& file) {
    // Unlike WriteIni this ignores SettingsFileName, so a test's settings path does not redirect
    // it.
    return vl::WriteIniValue(file.empty() ? "verolan.ini" : file, SectionOr(section), key, value.c_str());
}

std::string ReadKey(const ini::Key& key) { return ReadIni(kDefaultSection, key.name, key.def); }
bool WriteKey(const ini::Key& key, const std::string& value) { return WriteIni(kDefaultSection, key.name, value); }

bool IniBoolOneZero(const std::string& v) { return v == "1"; }
// Any value but "OFF" in any case, the empty one included, reads as on.
bool IniBoolOnOff(const std::string& v) { return UpperCase(v) != "OFF"; }
bool IniBoolTrueText(const std::string& v) {
    std::string u = UpperCase(v);
    // "WAHR" accepts the German spelling; "0" and anything unlisted are false.
    return u == "TRUE" || u == "WAHR" || u == "-1" || u == "1";
}

}  // namespace vlpc
