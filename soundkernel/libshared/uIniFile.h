// Writes into settings files (verolan.ini) that never leave less than they
// held: the file is read as it is now (another program may have changed it
// since), changed, written whole beside itself and only then moved over the
// old one. A disk that is full or read-only, or a program killed half-way,
// leaves the old file byte for byte; the profile functions read the new one
// as they read the old. Every library that writes the settings file writes
// it through here.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vl {

// One change of a settings file: the key gets the value, or (no value) is removed.
struct TIniChange {
    std::string section;
    std::string key;
    std::optional<std::string> value;
};

// The file's text with the changes made, everything else kept byte for byte:
// a key keeps its line (its own spelling, its value replaced), a new key goes
// after the last line of its section (the first section of that name), a new
// section is added at the end. Sections and keys are compared as the profile
// functions compare them (case-insensitive, blanks around ignored). New lines
// end as the file's first line ends (CR LF in a new file). False (and text
// untouched) when a section, key or value would not stay one line of its own.
bool ApplyIniChanges(std::string& text, const std::vector<TIniChange>& changes);

// The file the profile functions use for name: a name without a folder lies
// in the Windows folder; any other name is taken as the platform resolves it.
std::string IniFilePath(const std::string& name);

// Makes the changes in the settings file name (as the profile functions take
// it) whole or not at all. True once the file holds them (also when it held
// them already: then nothing is written). False with the reason in
// GetLastError() when the file could not be written (a full disk, a
// read-only disk or file, a missing folder): the file stays as it was. A
// file reached through a symbolic link is replaced where it lies; the link
// stays. Writers of this process and of others take their turn (a named
// mutex per file), so none undoes another's change.
bool WriteIniValues(const std::string& name, const std::vector<TIniChange>& changes);
// One key: value null removes it.
bool WriteIniValue(const std::string& name, const std::string& section, const std::string& key, const char* value);

// Stages of a write at which a test may end the writing process: the work
// file made ("created"), each block but the last written ("partly written"),
// the work file whole ("written"), moved over the settings file ("replaced").
using TIniWriteSeam = void (*)(const char* stage);
void SetIniWriteSeam(TIniWriteSeam seam);

}  // namespace vl
