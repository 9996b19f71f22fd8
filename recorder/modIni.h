// Settings access of the recorder: one INI file ("verolan.ini", section "VLE")
// through the platform's profile functions, and the key table of that section.
#pragma once

#include <string>

namespace vlpc {

// The settings file. A bare name lets the profile functions place it in the
// Windows folder; tests point it at a file of their own (a full path).
extern std::string SettingsFileName;

// Section used whenever a caller passes an empty section.
inline constexpr const char* kDefaultSection = "VLE";

// Value of key, trimmed of blanks at both ends; def when the key is missing
// or its value is empty. file empty: SettingsFileName.
std::string ReadIni(const std::string& section, const std::string& key, const std::string& def = "",
                    const std::string& file = "");
// Writes into SettingsFileName, the whole file or nothing (a full or
// read-only disk leaves it as it was); false when it could not be written.
bool WriteIni(const std::string& section, const std::string& key, const std::string& value);
// Like WriteIni with an explicit file; an empty file means "verolan.ini".
bool WriteIniFile(const std::string& section, const std::string& key, const std::string& value,
                  const std::string& file);

// The keys of section "VLE" with the defaults their readers pass.
namespace ini {
struct Key {
    const char* name;
    const char* def;
};
inline constexpr Key H1{"H1", "-1"};
inline constexpr Key W1{"W1", "-1"};
inline constexpr Key WCSS{"WCSS", ""};
inline constexpr Key SOT{"SOT", ""};
inline constexpr Key DEBUG{"DEBUG", ""};
inline constexpr Key USBPhone{"USBPhone", "0"};
inline constexpr Key IPC{"IPC", "0"};
inline constexpr Key STM{"STM", ""};
inline constexpr Key Trigger{"Trigger", ""};
inline constexpr Key HitSequence{"HitSequence", ""};
inline constexpr Key WCAMV{"WCAMV", "True"};
inline constexpr Key MTRACK{"MTRACK", "1"};
inline constexpr Key HOTK{"HOTK", ""};
inline constexpr Key VOS{"VOS", "1"};
inline constexpr Key VOSSTEP{"VOSSTEP", "2"};
inline constexpr Key WAVEXT{"WAVEXT", ""};
inline constexpr Key FSTEPS{"FSTEPS", ""};
inline constexpr Key NetworkDrive{"NetworkDrive", ""};
inline constexpr Key MaxBackupFiles{"MaxBackupFiles", "10"};
inline constexpr Key BKZ{"BKZ", "VLPC"};
inline constexpr Key Counter{"Counter", "0"};
inline constexpr Key Boost{"Boost", ""};
inline constexpr Key InputVolume{"InputVolume", "99999"};
}  // namespace ini

// ReadIni of a "VLE" key with its table default.
std::string ReadKey(const ini::Key& key);
bool WriteKey(const ini::Key& key, const std::string& value);

// The three boolean forms of the settings file.
bool IniBoolOneZero(const std::string& v);   // "1" / "0"
bool IniBoolOnOff(const std::string& v);     // anything but "OFF" is on
bool IniBoolTrueText(const std::string& v);  // "True" / "0" (also "-1", "1")
inline const char* kTrueText = "True";

}  // namespace vlpc
