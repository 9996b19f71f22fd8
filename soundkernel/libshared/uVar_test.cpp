/*
 * Tests the shared small services: how a percent is rounded and capped, how a progress text is
 * laid out, which texts the sender passes to a window, and how the settings reader and file-size
 * helper treat blank, missing and absent input. The sender test watches what a catcher's window
 * actually receives.
 */
#include "soundkernel/libshared/uVar.h"

#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TextCatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ProgressText, PercentIsWholeAndCapped) {
    // 0.4 rounds down to "0" and 0.5 up to "1"; 99.6 rounds to "100", -5 floors at "0" and 250 is
    // capped at "100".
    struct { double in; const char* out; } cases[] = {
        {0, "0"}, {-5, "0"}, {0.4, "0"}, {0.5, "1"}, {42.49, "42"}, {99.6, "100"}, {100, "100"}, {250, "100"},
    };
    for (auto& c : cases) EXPECT_EQ(vl::FormatPercent(c.in), c.out) << c.in;
}

TEST(ProgressText, LayoutAndUmlautsAreSingleBytes) {
    std::string t = vl::MakeProgressText("PROGRESS ", "C:\\Diktat\\Müller.wav", "-1");
    // The umlaut is expected as the single byte 0xFC, not as a multi-byte sequence.
    EXPECT_EQ(t, std::string("PROGRESS \x01" "C:\\Diktat\\M\xFCller.wav\x01-1"));
}

// A real window receives the texts: the same text twice arrives once, a
// one-character text never, and a 300-character path arrives whole.
TEST(ProgressSender, SendsEachDistinctTextOnce) {
    vl::test::TTextCatcher c;
    ASSERT_NE(c.Handle(), nullptr);
    vl::TProgressSender s("PROGRESS ");
    std::string longPath(300, 'x');
    EXPECT_TRUE(s.SendProgress(c.Handle(), "a.wav", "0"));
    EXPECT_FALSE(s.SendProgress(c.Handle(), "a.wav", "0"));
    EXPECT_FALSE(s.Send(c.Handle(), "x"));
    // A text that was not sent leaves the last text as it was, which the next line checks.
    EXPECT_FALSE(s.Send(nullptr, "not sent"));
    EXPECT_EQ(s.LastText(), vl::MakeProgressText("PROGRESS ", "a.wav", "0"));
    EXPECT_TRUE(s.SendProgress(c.Handle(), longPath, "-1"));
    ASSERT_EQ(c.Texts().size(), 2u);
    EXPECT_EQ(c.Texts()[1], vl::MakeProgressText("PROGRESS ", longPath, "-1"));
}

TEST(Settings, EmptyValueReadsAsZero) {
    const std::string ini = vl::test::Here("uvar_test.ini");
    vl::test::WriteText(ini, "[VL2000]\r\nSpoolSaftly=  \r\nFSPort=COM2\r\n");
    EXPECT_EQ(vl::ReadSetting("VL2000", "SpoolSaftly", "1", ini.c_str()), "0");
    EXPECT_EQ(vl::ReadSetting("VL2000", "FSPort", "", ini.c_str()), "COM2");
    // A missing key with an empty default is also empty after trimming, so it reads "0".
    EXPECT_EQ(vl::ReadSetting("VL2000", "Missing", "", ini.c_str()), "0");
    // Raw bytes with CRLF: 10 for "[VL2000]", 16 for the blank value line and 13 for the port line
    // give 39.
    EXPECT_EQ(vl::FileSizeOf(ini), 39);
    EXPECT_EQ(vl::FileSizeOf(vl::test::Here("absent.bin")), -1);
}

}  // namespace
