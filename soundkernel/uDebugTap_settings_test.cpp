#include "soundkernel/uDebugTap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char* const kKey = "Software\\Verolan\\Communication\\DebugSoundHandles";

struct TextBox {
    HWND wnd = nullptr;
    std::vector<std::string> got;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_SETTEXT) {
            auto* self = reinterpret_cast<TextBox*>(GetWindowLongPtrA(h, GWLP_USERDATA));
            if (self) self->got.emplace_back(reinterpret_cast<const char*>(l));
            return TRUE;
        }
        return DefWindowProcA(h, m, w, l);
    }
    explicit TextBox(const char* title) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VLDebugTapBox";
        RegisterClassA(&wc);
        wnd = CreateWindowA("VLDebugTapBox", title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~TextBox() { DestroyWindow(wnd); }
};

void SetHandle(HKEY key, const char* name, HWND h) {
    DWORD v = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(h));
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

TEST(DebugTap, Names) {
    struct { int32_t cmd, state; const char* text; } cases[] = {
        {1, 0, "PLAYER_OPEN_SOUNDFILE - rsNoFileLoaded"},
        {259, 4, "RECORDER_RECORD_SOUNDFILE - rsRecording"},
        {21, 1956, "PLAYER_PLAY_VERFUEGUNG - rsFileLoaded"},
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
    SetHandle(key, "txtForceHandle", force.wnd);
    SetHandle(key, "txtReturnHandle", ret.wnd);
    vl::DebugTap(vl::dkCommand, 3, 2);
    EXPECT_TRUE(force.got.empty());
    {
        TextBox debug("VLTSound-Debug-Fenster");
        vl::DebugTap(vl::dkCommand, 3, 2);
        std::string longText(5000, 'y');
        vl::DebugTap(vl::dkText, 0, 0, longText);
        ASSERT_EQ(force.got.size(), 1u);
        EXPECT_EQ(force.got[0], "PLAYER_PLAY_SOUNDFILE - rsPlaying");
        ASSERT_EQ(ret.got.size(), 1u);
        EXPECT_EQ(ret.got[0], longText);
        RegDeleteValueA(key, "txtForceHandle");
        vl::DebugTap(vl::dkCommand, 4, 1);  // handle gone: nothing sent
        EXPECT_EQ(force.got.size(), 1u);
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
