#include "soundkernel/uDebugTap.h"

#include "soundkernel/libshared/testing/TextCatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kKey = "Software\\Verolan\\Communication\\DebugSoundHandles";

// Hidden top-level windows with a title, as the debug window and its boxes are.
using TextBox = vl::test::TTextCatcher;

void SetHandle(HKEY key, const char* name, HWND h) {
    DWORD v = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(h));
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

TEST(DebugTap, Names) {
    struct { int32_t cmd, state; const char* text; } cases[] = {
        {1, 0, "PLAYER_OPEN_SOUNDFILE - rsNoFileLoaded"},
        {259, 4, "RECORDER_RECORD_SOUNDFILE - rsRecording"},
        {21, 1956, "PLAYER_PLAY_VERFUEGUNG - rsFileLoaded"},
        {259, 64, "RECORDER_RECORD_SOUNDFILE - rsDiskFull"},
        {258, 128, "RECORDER_CLOSE_SOUNDFILE - rsWriteFailed"},
        {3, 256, "PLAYER_PLAY_SOUNDFILE - rsInputFailed"},
        {516, 7, "AM_HANDLE_TIME"},  // no name for state 7
        {22, 2, "Unknown Command"},
        {265, 2, "Unknown Command"},
        {0, 1, "Unknown Command"},
    };
    for (auto& c : cases) EXPECT_EQ(vl::CommandDebugText(c.cmd, c.state), c.text) << c.cmd;
}

// With the debug window present, commands go to the force box and free
// texts to the return box, the handles read from the registry each time.
TEST(DebugTap, SendsToTheRegisteredBoxes) {
    TextBox force("force"), ret("return");
    {
        vl::DebugTap(vl::dkCommand, 3, 2);  // no debug window yet: nothing
    }
    HKEY key;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    SetHandle(key, "txtForceHandle", force.Handle());
    SetHandle(key, "txtReturnHandle", ret.Handle());
    vl::DebugTap(vl::dkCommand, 3, 2);
    EXPECT_TRUE(force.Texts().empty());
    {
        TextBox debug("VLTSound-Debug-Fenster");
        vl::DebugTap(vl::dkCommand, 3, 2);
        std::string longText(5000, 'y');
        vl::DebugTap(vl::dkText, 0, 0, longText);
        ASSERT_EQ(force.Texts().size(), 1u);
        EXPECT_EQ(force.Texts()[0], "PLAYER_PLAY_SOUNDFILE - rsPlaying");
        ASSERT_EQ(ret.Texts().size(), 1u);
        EXPECT_EQ(ret.Texts()[0], longText);
        RegDeleteValueA(key, "txtForceHandle");
        vl::DebugTap(vl::dkCommand, 4, 1);  // handle gone: nothing sent
        EXPECT_EQ(force.Texts().size(), 1u);
    }
    RegCloseKey(key);
    if (disposition == REG_CREATED_NEW_KEY) RegDeleteKeyA(HKEY_CURRENT_USER, kKey);
    else {
        HKEY k2;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &k2) == ERROR_SUCCESS) {
            RegDeleteValueA(k2, "txtReturnHandle");
            RegCloseKey(k2);
        }
    }
}

}  // namespace
