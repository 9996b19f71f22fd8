#include "recorder/SettingsStore.h"

#include "recorder/modIni.h"
#include "recorder/modText.h"

#include <windows.h>

namespace vlpc {

namespace {
constexpr const char* kMissing = "\x01";
}  // namespace

bool IniSettingsStore::Read(const std::string& key, std::string& value) {
    char buf[1024] = {};
    GetPrivateProfileStringA(kDefaultSection, key.c_str(), kMissing, buf, sizeof buf, SettingsFileName.c_str());
    if (std::string(buf) == kMissing) return false;
    value = TrimBlanks(buf);
    return true;
}

bool IniSettingsStore::Write(const std::string& key, const std::string* value) {
    if (!WritePrivateProfileStringA(kDefaultSection, key.c_str(), value ? value->c_str() : nullptr,
                                    SettingsFileName.c_str()))
        return false;
    std::string back;
    bool present = Read(key, back);
    return value ? (present && back == TrimBlanks(*value)) : !present;
}

bool WriteSettingsWhole(ISettingsStore& store, const std::vector<std::pair<std::string, std::string>>& values) {
    struct Old {
        std::string key, value;
        bool present;
    };
    std::vector<Old> written;
    for (const auto& [key, value] : values) {
        Old old{key, "", false};
        old.present = store.Read(key, old.value);
        if (!store.Write(key, &value)) {
            // The key that failed may be half changed too: it gets its old value as well.
            written.push_back(old);
            for (auto it = written.rbegin(); it != written.rend(); ++it)
                store.Write(it->key, it->present ? &it->value : nullptr);
            return false;
        }
        written.push_back(old);
    }
    return true;
}

}  // namespace vlpc
