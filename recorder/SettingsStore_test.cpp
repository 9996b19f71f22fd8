/*
 * Tests the rollback of ISettingsStore::WriteWhole with a store that changes a chosen key before
 * reporting failure, as a torn write would. It checks that keys written earlier get their old
 * values back, that a key missing before is removed again, and that every pair is written when no
 * key fails.
 */
#include "recorder/SettingsStore.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace vlpc;

// A store that fails on one key (after changing it, as a torn write would).
struct FlakyStore : ISettingsStore {
    std::map<std::string, std::string> values;
    std::string failOn;
    bool Read(const std::string& key, std::string& value) override {
        auto it = values.find(key);
        if (it == values.end()) return false;
        value = it->second;
        return true;
    }
    bool Write(const std::string& key, const std::string* value) override {
        if (value)
            values[key] = *value;
        else
            values.erase(key);
        // Fails only for failOn when it is given a value other than "old"; removing a key or
        // writing "old" back succeeds, so the rollback itself completes.
        return key != failOn || !value || *value == "old";
    }
};

TEST(SettingsStore, SettingsAreWrittenWholeOrNotAtAll) {
    FlakyStore store;
    store.values = {{"VOSSTEP", "2"}, {"VOS", "old"}};
    store.failOn = "VOS";
    // VOSSTEP becomes "0" first, then VOS fails after being set to "0"; the rollback restores VOS
    // and then VOSSTEP.
    EXPECT_FALSE(WriteSettingsWhole(store, {{"VOSSTEP", "0"}, {"VOS", "0"}}));
    EXPECT_EQ(store.values["VOSSTEP"], "2");
    EXPECT_EQ(store.values["VOS"], "old");

    // A key that was missing is missing again.
    FlakyStore fresh;
    fresh.failOn = "B";
    fresh.values = {{"B", "old"}};
    EXPECT_FALSE(WriteSettingsWhole(fresh, {{"A", "1"}, {"B", "2"}}));
    // A was absent before, so the rollback erases it rather than leaving any value.
    EXPECT_EQ(fresh.values.count("A"), 0u);
    EXPECT_EQ(fresh.values["B"], "old");

    fresh.failOn.clear();
    // With no key failing, both pairs are written and kept.
    EXPECT_TRUE(WriteSettingsWhole(fresh, {{"A", "1"}, {"B", "2"}}));
    EXPECT_EQ(fresh.values["A"], "1");
    EXPECT_EQ(fresh.values["B"], "2");
}

}  // namespace
