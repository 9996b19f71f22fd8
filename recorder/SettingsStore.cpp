/*
 * Implements the write of several settings that happens whole or not at all. The base class writes
 * key by key and puts old values back when a write fails, while the ini store hands every pair to
 * one whole-file write. Reads pass a sentinel default so that a missing key is told apart from an
 * empty one.
 */
#include "recorder/SettingsStore.h"

#include "recorder/modIni.h"
#include "recorder/modText.h"
#include "soundkernel/libshared/uIniFile.h"

#include <windows.h>

namespace vlpc {

namespace {
// The default GetPrivateProfileStringA copies when the key is absent, so a stored empty value does
// not read as missing.
constexpr const char* kMissing = "\x01";
}  // namespace

bool ISettingsStore::WriteWhole(const SettingValues& values) {
    struct Old {
        std::string key, value;
        bool present;
    };
    // Old values in the order written, replayed in reverse so the first key written is restored
    // last.
    std::vector<Old> written;
    for (const auto& [key, value] : values) {
        Old old{key, "", false};
        // A missing key records present as false; the rollback then removes it with a null value.
        old.present = Read(key, old.value);
        if (!Write(key, &value)) {
            // The key that failed may be half changed too: it gets its old value as well.
            written.push_back(old);
            for (auto it = written.rbegin(); it != written.rend(); ++it)
                Write(it->key, it->present ? &it->value : nullptr);
            return false;
        }
        written.push_back(old);
    }
    return true;
}

bool IniSettingsStore::Read(const std::string& key, std::string& value) {
    char buf[1024] = {};
    // Values longer than the buffer come back cut to 1023 characters.
    GetPrivateProfileStringA(kDefaultSection, key.c_str(), kMissing, buf, sizeof buf, SettingsFileName.c_str());
    if (std::string(buf) == kMissing) return false;
    value = TrimBlanks(buf);
    return true;
}

bool IniSettingsStore::Write(const std::string& key, const std::string* value) {
    return vl::WriteIniValue(SettingsFileName, kDefaultSection, key, value ? value->c_str() : nullptr);
}

bool IniSettingsStore::WriteWhole(const SettingValues& values) {
    std::vector<vl::TIniChange> changes;
    // Every pair goes into one change list, so vl::WriteIniValues applies them together and the
    // base rollback is not used.
    for (const auto& [key, value] : values) changes.push_back({kDefaultSection, key, value});
    return vl::WriteIniValues(SettingsFileName, changes);
}

bool WriteSettingsWhole(ISettingsStore& store, const SettingValues& values) { return store.WriteWhole(values); }

}  // namespace vlpc
