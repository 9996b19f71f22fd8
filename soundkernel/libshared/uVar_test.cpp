#include "soundkernel/libshared/uVar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(ProgressText, PercentIsWholeAndCapped) {
    struct { double in; const char* out; } cases[] = {
        {0, "0"}, {-5, "0"}, {0.4, "0"}, {0.5, "1"}, {42.49, "42"}, {99.6, "100"}, {100, "100"}, {250, "100"},
    };
    for (auto& c : cases) EXPECT_EQ(vl::FormatPercent(c.in), c.out) << c.in;
}

TEST(ProgressText, LayoutAndUmlautsAreSingleBytes) {
    std::string t = vl::MakeProgressText("PROGRESS ", "C:\\Diktat\\Müller.wav", "-1");
    EXPECT_EQ(t, std::string("PROGRESS \x01" "C:\\Diktat\\M\xFCller.wav\x01-1"));
}

// A real window receives the texts: the same text twice arrives once, a
// one-character text never, and a 300-character path arrives whole.
struct Catcher {
    HWND wnd = nullptr;
    static inline std::vector<std::string> got;
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_SETTEXT) { got.emplace_back(reinterpret_cast<const char*>(l)); return TRUE; }
        return DefWindowProcA(h, m, w, l);
    }
    Catcher() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "VLProgressCatcher";
        RegisterClassA(&wc);
        wnd = CreateWindowA("VLProgressCatcher", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        got.clear();
    }
    ~Catcher() { DestroyWindow(wnd); }
};

TEST(ProgressSender, SendsEachDistinctTextOnce) {
    Catcher c;
    ASSERT_NE(c.wnd, nullptr);
    vl::TProgressSender s("PROGRESS ");
    std::string longPath(300, 'x');
    EXPECT_TRUE(s.SendProgress(c.wnd, "a.wav", "0"));
    EXPECT_FALSE(s.SendProgress(c.wnd, "a.wav", "0"));
    EXPECT_FALSE(s.Send(c.wnd, "x"));
    EXPECT_FALSE(s.Send(nullptr, "not sent"));
    EXPECT_EQ(s.LastText(), vl::MakeProgressText("PROGRESS ", "a.wav", "0"));
    EXPECT_TRUE(s.SendProgress(c.wnd, longPath, "-1"));
    ASSERT_EQ(Catcher::got.size(), 2u);
    EXPECT_EQ(Catcher::got[1], vl::MakeProgressText("PROGRESS ", longPath, "-1"));
}

TEST(Settings, EmptyValueReadsAsZero) {
    char dir[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, dir);
    std::string ini = std::string(dir) + "\\uvar_test.ini";
    { std::ofstream f(ini, std::ios::binary); f << "[VL2000]\r\nSpoolSaftly=  \r\nFSPort=COM2\r\n"; }
    EXPECT_EQ(vl::ReadSetting("VL2000", "SpoolSaftly", "1", ini.c_str()), "0");
    EXPECT_EQ(vl::ReadSetting("VL2000", "FSPort", "", ini.c_str()), "COM2");
    EXPECT_EQ(vl::ReadSetting("VL2000", "Missing", "", ini.c_str()), "0");
    EXPECT_EQ(vl::FileSizeOf(ini), 39);
    EXPECT_EQ(vl::FileSizeOf(std::string(dir) + "\\absent.bin"), -1);
}

}  // namespace
