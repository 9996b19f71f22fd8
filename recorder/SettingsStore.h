// The settings store: the user settings of section "VLE" of the settings
// file, read and written key by key, and a write of several keys that
// belong together, whole or not at all.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace vlpc {

using SettingValues = std::vector<std::pair<std::string, std::string>>;

// Settings written one key or several belonging together.
class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;
    // false when the key is missing.
    virtual bool Read(const std::string& key, std::string& value) = 0;
    // value null: the key is removed. false when it could not be stored.
    virtual bool Write(const std::string& key, const std::string* value) = 0;
    // Writes every pair or none. This one writes key by key: when one fails,
    // those already written get their old values back (a missing key is
    // removed again).
    virtual bool WriteWhole(const SettingValues& values);
};
// Section "VLE" of the settings file. Each write replaces the file whole
// (all pairs of WriteWhole at once) or leaves it as it was.
class IniSettingsStore : public ISettingsStore {
public:
    bool Read(const std::string& key, std::string& value) override;
    bool Write(const std::string& key, const std::string* value) override;
    bool WriteWhole(const SettingValues& values) override;
};
// Writes every pair or none; false on failure.
bool WriteSettingsWhole(ISettingsStore& store, const SettingValues& values);

}  // namespace vlpc
