// The peer message texts as tables: what each kind builds, what each side
// reads back, the handle lists and the player/recorder command line.
#include "messaging/modGlobal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "messaging/clsApi.h"
#include "messaging/modHelper.h"

using namespace vlmsg;

namespace {

clsMessage Report() {
    clsMessage r;
    r.FileName = "C:\\a.wav";
    r.GUI = "X";
    r.FileCreationTime = "10:11:12";
    r.FileCreationDate = "01.02.2003";
    r.FileNr = "7";
    r.FileLength = 5;
    r.FileSize = -1;
    return r;
}

TEST(PeerMessage, BuildsEveryKind) {
    const std::string tail =
        "C:\\a.wav###GUI:X###CreationTime:10:11:12###CreationDate:01.02.2003###FileNr:7###FileLength:5###FileSize:-1";
    struct Case {
        long kind;
        std::string text, expected;
    } cases[] = {
        {VLE_Load, "ignored", "load###GUI:X"},
        {VLE_LoadWithFile, "D:\\b.wav", "load:D:\\b.wav###GUI:X"},
        {VLE_FileLoad, "D:\\b.wav", "loadfile:D:\\b.wav###GUI:X"},
        {VLE_FileClosed, "not used", "closed:" + tail},
        {VLE_DictationFinished, "", "finished:" + tail},
        {VLE_SendMail, "", "sendmail:" + tail},
        {None, "abc", "###abc"},
        {9, "abc", "###abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildPeerMessage(c.kind, c.text, Report()), c.expected) << c.kind;
}

TEST(PeerMessage, ClientReadsTheServersReports) {
    clsMessage r;
    ASSERT_TRUE(ParsePeerMessage(MessagingSide::Client, BuildPeerMessage(VLE_FileClosed, "", Report()), r));
    EXPECT_EQ(r.Action, VLE_FileClosed);
    EXPECT_EQ(r.FileName, "C:\\a.wav");
    EXPECT_EQ(r.GUI, "X");
    EXPECT_EQ(r.FileCreationTime, "10:11:12");  // only the first colon separates
    EXPECT_EQ(r.FileCreationDate, "01.02.2003");
    EXPECT_EQ(r.FileNr, "7");
    EXPECT_EQ(r.FileLength, 5);
    EXPECT_EQ(r.FileSize, -1);
}

TEST(PeerMessage, ParsesPerSide) {
    struct Case {
        MessagingSide::Role role;
        const char* text;
        MsgActions action;
        const char* file;
        const char* gui;
        int32_t length;
    } cases[] = {
        {MessagingSide::Client, "finished:F###GUI:G", VLE_DictationFinished, "F", "G", 0},
        {MessagingSide::Client, "sendmail: F ", VLE_SendMail, "F", "", 0},
        {MessagingSide::Client, " GUI : x ", None, "", "x", 0},           // case and blanks around the keyword
        {MessagingSide::Client, "loadfile:F", None, "", "", 0},           // a server keyword
        {MessagingSide::Client, "closed:A###closed:B", VLE_FileClosed, "B", "", 0},  // later part wins
        {MessagingSide::Client, "closed:A######FileLength:abc", VLE_FileClosed, "A", "", 0},
        {MessagingSide::Client, "FILELENGTH: 42 ", None, "", "", 42},
        {MessagingSide::Server, "loadfile:   C:\\d.wav   ###GUI:X", VLE_FileLoad, "C:\\d.wav", "X", 0},
        {MessagingSide::Server, "gui:X", None, "", "X", 0},
        {MessagingSide::Server, "closed:F###FileLength:5", None, "", "", 0},  // a client keyword
        {MessagingSide::Server, "load:F###GUI:G", None, "", "G", 0},          // nobody reads "load"
        {MessagingSide::Server, "load###GUI:G", None, "", "G", 0},
    };
    for (const Case& c : cases) {
        clsMessage r = Report();  // every message replaces the whole record
        ASSERT_TRUE(ParsePeerMessage(c.role, c.text, r)) << c.text;
        EXPECT_EQ(r.Action, c.action) << c.text;
        EXPECT_EQ(r.FileName, c.file) << c.text;
        EXPECT_EQ(r.GUI, c.gui) << c.text;
        EXPECT_EQ(r.FileLength, c.length) << c.text;
        EXPECT_EQ(r.FileSize, 0) << c.text;
    }
    clsMessage r = Report();
    EXPECT_FALSE(ParsePeerMessage(MessagingSide::Server, "", r));
    EXPECT_EQ(r.FileName, "C:\\a.wav");  // an empty text leaves the record
}

TEST(HandleList, AppendsAndRemovesWholeEntries) {
    struct Case {
        const char* list;
        const char* handle;
        const char* appended;
        const char* removed;
    } cases[] = {
        {"", "12", "12", ""},
        {"12", "12", "12##12", ""},
        {"12##123", "12", "12##123##12", "123"},
        {"123##512", "12", "123##512##12", "123##512"},  // 12 only inside longer numbers
        {"12##99##12", "12", "12##99##12##12", "12##99"},  // one entry goes, the thread's other object keeps its own
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppendHandleEntry(c.list, c.handle), c.appended) << c.list;
        EXPECT_EQ(RemoveHandleEntry(c.list, c.handle), c.removed) << c.list;
    }
    EXPECT_EQ(HandleText(0x1234), "4660");
    EXPECT_EQ(ParseHandle(" 456 ").value_or(0), 456u);
    EXPECT_FALSE(ParseHandle("12a").has_value());
    EXPECT_FALSE(ParseHandle("-5").has_value());
    EXPECT_FALSE(ParseHandle("").has_value());
    EXPECT_FALSE(ParseLong("2147483648").has_value());
    EXPECT_EQ(ParseLong("-2147483648").value_or(0), INT32_MIN);
}

TEST(LaunchParameters, BuildsTheCommandLineThePlayerAndTheRecorderRead) {
    using namespace std::string_literals;
    struct Case {
        std::string file;
        std::string gui;
        bool ok;
        std::string expected;
    } cases[] = {
        // The file trimmed, "###gui:" and the GUI, "###extern": no blanks, no quotes.
        {"C:\\x.wav", "A", true, "C:\\x.wav###gui:A###extern"},
        {"  C:\\my files\\x.wav ", "", true, "C:\\my files\\x.wav###extern"},
        {"", "", true, "###extern"},
        {"", "A", true, "###gui:A###extern"},
        // Quotes and inner "#" move no cut: they reach the program as they are.
        {"\"C:\\x.wav\"", "a\"b", true, "\"C:\\x.wav\"###gui:a\"b###extern"},
        {"C:\\#1 x.wav", "#A", true, "C:\\#1 x.wav###gui:#A###extern"},
        {"C:\\x.wav# ", "", false, ""},  // trimmed, it ends in "#"
        // Outside text must not add tokens or move where the line is cut.
        {"C:\\x.wav###-q", "", false, ""},
        {"C:\\x.wav", "A###new", false, ""},
        {"C:\\x.wav#", "A", false, ""},
        {"C:\\x.wav", "A#", false, ""},
        {"C:\\x.wav\0 -q"s, "", false, ""},
        {"C:\\x.wav", "A\0B"s, false, ""},
    };
    for (const Case& c : cases) {
        std::string p = "unchanged";
        EXPECT_EQ(LaunchParameters(c.file, c.gui, p), c.ok) << c.file << "|" << c.gui;
        if (!c.ok) continue;
        EXPECT_EQ(p, c.expected);
        // Cut at every "###" as the programs do, the line gives back exactly
        // the file, the GUI and "extern".
        std::vector<std::string> tokens;
        for (const std::string& t : SplitText(p, "###"))
            if (!t.empty()) tokens.push_back(t);
        std::vector<std::string> want;
        if (!TrimBlanks(c.file).empty()) want.push_back(TrimBlanks(c.file));
        if (!c.gui.empty()) want.push_back("gui:" + c.gui);
        want.push_back("extern");
        EXPECT_EQ(tokens, want) << p;
    }
}

}  // namespace
