#include "recorder/modIni.h"

#include "recorder/modRegistry.h"
#include "recorder/modWavExt.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <shlwapi.h>

#include <fstream>

namespace {

using namespace vlpc;

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        char buf[MAX_PATH] = {};
        GetCurrentDirectoryA(sizeof buf, buf);
        file = std::string(buf) + "\\settings.ini";
        other = std::string(buf) + "\\other.ini";
        DeleteFileA(file.c_str());
        DeleteFileA(other.c_str());
        SettingsFileName = file;
    }
    void TearDown() override {
        SettingsFileName = "verolan.ini";
        DeleteFileA(file.c_str());
        DeleteFileA(other.c_str());
    }
    std::string file, other;
};

TEST_F(SettingsFile, ReadAndWrite) {
    std::ofstream(file) << "[VLE]\nBKZ=   MUE  \nEmpty=\nCounter=17\n[VL2000]\nFSPort=2\n";
    EXPECT_EQ(ReadIni("VLE", "BKZ", "VLPC"), "MUE");  // blanks trimmed
    EXPECT_EQ(ReadIni("", "BKZ", "VLPC"), "MUE");     // empty section: VLE
    EXPECT_EQ(ReadIni("VLE", "Empty", "dflt"), "dflt");
    EXPECT_EQ(ReadIni("VLE", "Missing", "dflt"), "dflt");
    EXPECT_EQ(ReadIni("VL2000", "FSPort", "0"), "2");
    EXPECT_EQ(ReadKey(ini::Counter), "17");
    EXPECT_EQ(ReadKey(ini::InputVolume), "99999");

    struct { const char* key; const char* value; } writes[] = {
        {"NetworkDrive", "\\\\srv\\share\\Diktate"}, {"BKZ", "Müller"}, {"IPC", "1A2B"}, {"Boost", "-12,5"},
    };
    for (auto& w : writes) {
        WriteIni("", w.key, w.value);
        EXPECT_EQ(ReadIni("VLE", w.key), w.value) << w.key;
    }
    // The profile functions ignore the case of key names (the folder dialog writes "Networkdrive").
    WriteIni("VLE", "Networkdrive", "D:\\x");
    EXPECT_EQ(ReadKey(ini::NetworkDrive), "D:\\x");

    // A value longer than the reader's buffer is cut at 254 characters.
    WriteIni("VLE", "Long", std::string(300, 'a'));
    EXPECT_EQ(ReadIni("VLE", "Long").size(), 254u);

    WriteIniFile("VLE", "ServerHWND", "4711", other);
    EXPECT_EQ(ReadIni("VLE", "ServerHWND", "", other), "4711");
    EXPECT_EQ(ReadIni("VLE", "ServerHWND", "none"), "none");
}

TEST(SettingsBooleans, ThreeForms) {
    EXPECT_TRUE(IniBoolOneZero("1"));
    EXPECT_FALSE(IniBoolOneZero("0"));
    EXPECT_FALSE(IniBoolOneZero(""));
    EXPECT_TRUE(IniBoolOnOff("ON"));
    EXPECT_TRUE(IniBoolOnOff(""));
    EXPECT_FALSE(IniBoolOnOff("OFF"));
    EXPECT_TRUE(IniBoolTrueText("True"));
    EXPECT_TRUE(IniBoolTrueText("Wahr"));
    EXPECT_FALSE(IniBoolTrueText("0"));
}

// Registry work happens below a key of this test, never on the real classes.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = "Software\\VerolanTest\\recorder-" + std::to_string(GetCurrentProcessId());
        RegCreateKeyExA(HKEY_CURRENT_USER, base.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &root, nullptr);
    }
    void TearDown() override {
        RegCloseKey(root);
        SHDeleteKeyA(HKEY_CURRENT_USER, base.c_str());
    }
    std::string base;
    HKEY root = nullptr;
};

TEST_F(RegistryTest, StringsAndNumbers) {
    EXPECT_TRUE(SaveRegString(root, "a\\b", "Text", "Wert mit Ümlaut"));
    EXPECT_EQ(GetRegString(root, "a\\b", "Text"), "Wert mit Ümlaut");
    EXPECT_EQ(GetRegString(root, "a\\b", "Missing"), "");
    EXPECT_EQ(GetRegString(root, "no\\such", "Text"), "");
    HKEY k;
    RegOpenKeyExA(root, "a\\b", 0, KEY_SET_VALUE, &k);
    DWORD n = 1031;
    RegSetValueExA(k, "Number", 0, REG_DWORD, reinterpret_cast<BYTE*>(&n), 4);
    BYTE bin[3] = {1, 2, 3};
    RegSetValueExA(k, "Binary", 0, REG_BINARY, bin, 3);
    RegCloseKey(k);
    EXPECT_EQ(GetRegString(root, "a\\b", "Number"), "1031");
    EXPECT_EQ(GetRegString(root, "a\\b", "Binary"), "");
    EXPECT_EQ(TrimAtNull(std::string("ab\0cd", 5)), "ab");
}

TEST_F(RegistryTest, WavAssociationIsRememberedAndPutBack) {
    const std::string exe = "C:\\Program Files\\Verolan\\VLPC.exe";
    SaveRegString(root, ".wav", "", "Winamp.File");
    RegisterWavExtension(root, exe);
    EXPECT_EQ(GetRegString(root, ".wav", ""), "Phonaris");
    EXPECT_EQ(GetRegString(root, "Phonaris\\shell\\open\\command", ""),
              "\"C:\\Program Files\\Verolan\\VLPC.exe\" \"%1\"");
    RegisterWavExtension(root, exe);  // twice: the remembered handler stays the other program's
    RestoreWavExtension(root);
    EXPECT_EQ(GetRegString(root, ".wav", ""), "Winamp.File");

    // Another program's association is left alone.
    SaveRegString(root, ".wav", "", "Audacity.Project");
    RestoreWavExtension(root);
    EXPECT_EQ(GetRegString(root, ".wav", ""), "Audacity.Project");

    // An empty or missing value was not set by the recorder: nothing is
    // written (no "SoundRec", a class current Windows does not have).
    SHDeleteKeyA(root, "Phonaris");
    SaveRegString(root, ".wav", "", "");
    RestoreWavExtension(root);
    EXPECT_EQ(GetRegString(root, ".wav", ""), "");
    EXPECT_TRUE(RegValueExists(root, ".wav", ""));
    DeleteRegValue(root, ".wav", "");
    RestoreWavExtension(root);
    EXPECT_FALSE(RegValueExists(root, ".wav", ""));

    // The recorder's own association with nothing remembered before it
    // (.wav had no handler): the value goes away again.
    RegisterWavExtension(root, exe);
    EXPECT_EQ(GetRegString(root, "Phonaris", "PreviousHandler"), "");
    RestoreWavExtension(root);
    EXPECT_FALSE(RegValueExists(root, ".wav", ""));
}

}  // namespace
