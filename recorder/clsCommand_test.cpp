/*
 * Checks the command-line parsing and the hand-over to a running recorder. A table drives
 * ParseCommandText into a fresh clsCommand for each case. Further cases check that
 * StripProgramPath keeps the program's own path from setting any flag. A message-only window
 * stands in for the running recorder and receives the WM_SETTEXT hand-over.
 */
#include "recorder/clsCommand.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

using vlpc::clsCommand;

TEST(CommandLine, Tokens) {
    // Each row holds the argument text, then the expected wave, gui, NewFile, Quit and
    // ExternallyCalled; the expected texts are lower-case because parsing lower-cases every token.
    struct {
        const char* args;
        const char* wave;
        const char* gui;
        bool newFile, quit, ext;
    } cases[] = {
        {"", "", "", false, false, false},
        {"C:\\Diktate\\BRIEF.WAV", "c:\\diktate\\brief.wav", "", false, false, false},
        {"c:\\news\\a.wav", "c:\\news\\a.wav", "", true, false, false},        // folder holds "new"
        {"c:\\external\\a.wav", "c:\\external\\a.wav", "", false, false, true},
        {"new###extern", "", "", true, false, true},
        {"-Q", "", "", false, true, false},
        {" -q ", "", "", false, true, false},
        {"x-q", "", "", false, false, false},
        {"-qq", "", "", false, false, false},
        {"gui:Player", "", "player", false, false, false},
        {"a.wav###b.wav", "b.wav", "", false, false, false},                   // the later one wins
        {"######new######", "", "", true, false, false},                       // empty parts skipped
        {"c:\\a.wav new extern", "c:\\a.wav new extern", "", true, false, true},  // no "###": one token
        {"\"C:\\Eigene Dateien\\Memo 1.wav\"", "c:\\eigene dateien\\memo 1.wav", "", false, false, false},
        {"c:\\x.wav###gui:VLE###extern", "c:\\x.wav", "vle", false, false, true},
    };
    for (auto& c : cases) {
        // A new object for each case, since fields set by one row would otherwise carry into the
        // next.
        clsCommand cmd;
        vlpc::ParseCommandText(c.args, cmd);
        EXPECT_EQ(cmd.Wave(), c.wave) << c.args;
        EXPECT_EQ(cmd.GUI(), c.gui) << c.args;
        EXPECT_EQ(cmd.NewFile(), c.newFile) << c.args;
        EXPECT_EQ(cmd.Quit(), c.quit) << c.args;
        EXPECT_EQ(cmd.ExternallyCalled(), c.ext) << c.args;
    }
}

// The program's own path never counts as a token: a program folder named
// "new" or "extern", or a program file ending in ".wav", sets nothing.
TEST(CommandLine, ProgramPathIsStripped) {
    // Pairs of a full command line and the argument text expected after StripProgramPath, covering
    // quoted, unquoted, blank-padded and path-only lines.
    struct { const char* line; const char* args; } cases[] = {
        {"\"C:\\Program Files\\news\\VLPC.exe\" c:\\a.wav", "c:\\a.wav"},
        {"C:\\extern\\VLPC.exe", ""},
        {"VLPC.exe   -q", "-q"},
        {"  \"C:\\x y\\VLPC.exe\"", ""},
        {"\"C:\\x y\\VLPC.exe\" \"C:\\d d\\m.wav\"", "\"C:\\d d\\m.wav\""},
    };
    for (auto& c : cases) EXPECT_EQ(vlpc::StripProgramPath(c.line), c.args) << c.line;

    clsCommand cmd;
    // The path holds both a "new" and an "extern" folder; once stripped nothing is left, so
    // neither flag is set.
    vlpc::ParseCommandText(vlpc::StripProgramPath("\"C:\\new\\extern\\VLPC.exe\""), cmd);
    EXPECT_FALSE(cmd.NewFile());
    EXPECT_FALSE(cmd.ExternallyCalled());

    // The test program's own command line: its path (under a folder of the
    // build) and the test framework's flags must not look like a request.
    vlpc::ParseCommandLine();
    EXPECT_EQ(clsCommand::Instance().Wave(), "");
    EXPECT_FALSE(clsCommand::Instance().Quit());
}

}  // namespace

namespace {

// Holds the last text received by Receiver; it is cleared before the calls that must deliver
// nothing.
std::string g_received;
LRESULT CALLBACK Receiver(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_SETTEXT) {
        // lp points at NUL-terminated text, so the copy stops at the hand-over's NUL.
        g_received = reinterpret_cast<const char*>(lp);
        return TRUE;
    }
    return DefWindowProcA(w, m, wp, lp);
}

TEST(HandOver, PathGoesToALiveWindowOnly) {
    // The length argument keeps the trailing NUL in the expected value: eight path characters plus
    // one.
    EXPECT_EQ(vlpc::HandOverText("c:\\a.wav"), std::string("c:\\a.wav\0", 9));
    WNDCLASSA wc{};
    wc.lpfnWndProc = Receiver;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VLHandOverTarget";
    RegisterClassA(&wc);
    // With HWND_MESSAGE as parent the window is message-only: never shown, yet IsWindow holds and
    // sent messages reach Receiver.
    HWND target = CreateWindowA("VLHandOverTarget", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(target);
    EXPECT_TRUE(vlpc::HandOverToRunningRecorder(target, "c:\\diktate\\memo.wav"));
    EXPECT_EQ(g_received, "c:\\diktate\\memo.wav");
    DestroyWindow(target);
    g_received.clear();
    // After DestroyWindow the handle fails IsWindow, so nothing is sent and g_received stays
    // empty.
    EXPECT_FALSE(vlpc::HandOverToRunningRecorder(target, "c:\\x.wav"));  // gone: nothing sent
    EXPECT_FALSE(vlpc::HandOverToRunningRecorder(nullptr, "c:\\x.wav"));
    EXPECT_EQ(g_received, "");
}

}  // namespace
