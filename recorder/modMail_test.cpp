/*
 * Tests the mail send step three ways: against fake controls that log every call in order, against
 * the platform Simple MAPI controls with a library that cannot be loaded, and against a scripted
 * MAPI library whose whole record of logon, send and logoff is compared. A keypad test checks that
 * the send key hands the video or the sound file to the host, and that it ignores the key while
 * vle.MailBusy is set. The fixture's TearDown puts back English and the platform controls, so no
 * test leaves its language or installed fake to the next.
 */
#include "recorder/modMail.h"

#include "recorder/ApiSupport.h"
#include "recorder/SimpleMapi.h"
#include "recorder/fakes/FakeMailControls.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/vleKeypad.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "recorder/vleValues.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vlpc;
using vlfake::FakeMailControls;
using Calls = std::vector<std::string>;

class MailTest : public ::testing::Test {
protected:
    // TearDown runs even after a failed assertion, and SetMailControls(nullptr, nullptr) makes the
    // one-argument SendVoxletByMail build its own Simple MAPI controls again.
    void TearDown() override {
        LanguageFlag = kLangEnglish;
        SetMailControls(nullptr, nullptr);
    }
    // The same fake is passed as both session and message control, so one calls list holds both in
    // the order they were made.
    FakeMailControls mail;
    std::string result;
};

TEST_F(MailTest, SendsTheDictationAsTheOneAttachmentOfAVoxletMessage) {
    SetMailControls(&mail, &mail);
    // The one-argument overload goes through the controls installed just above.
    // AttachmentPosition=0 comes from the note text " ", whose size 1 minus 1 is 0.
    SendVoxletByMail("C:\\Diktate\\VLPC007.avi", result);
    EXPECT_EQ(mail.calls, (Calls{"SignOn", "SessionID=7", "Compose", "Subject=Voxlet", "NoteText=[ ]",
                                 "AttachmentIndex=0", "AttachmentPosition=0",
                                 "AttachmentPathName=C:\\Diktate\\VLPC007.avi", "AttachmentName=VLPC007.avi",
                                 "Send(dialog)", "SignOff"}));
    EXPECT_EQ(result, "Voxlet placed in outbox.");
    // busySeenAtSend shows vle.MailBusy was set while Send ran, and the next line shows BusyScope
    // cleared it afterwards.
    EXPECT_TRUE(mail.busySeenAtSend);
    EXPECT_FALSE(vle.MailBusy);
}

TEST_F(MailTest, FailuresGiveTheFailureTextAndClearTheBusyFlag) {
    struct Case {
        const char* what;
        MailStatus signOn, send;
        uintptr_t session;
        int language;
        Calls calls;
        std::string result;
    } cases[] = {
        {"sign-on refused", MailStatus::Failed, MailStatus::Ok, 7, kLangGerman, {"SignOn"},
         "Fehler beim Versand des Voxlets."},
        {"no session", MailStatus::Ok, MailStatus::Ok, 0, kLangEnglish, {"SignOn"}, "Error sending Voxlet."},
        {"send failed", MailStatus::Ok, MailStatus::Failed, 7, kLangEnglish,
         {"SignOn", "SessionID=7", "Compose", "Subject=Voxlet", "NoteText=[ ]", "AttachmentIndex=0",
          "AttachmentPosition=0", "AttachmentPathName=x.wav", "AttachmentName=x.wav", "Send(dialog)", "SignOff"},
         "Error sending Voxlet."},
        {"no mail program", MailStatus::NoMailProgram, MailStatus::Ok, 7, kLangGerman, {"SignOn"},
         "Fehler beim Versand des Voxlets.\r\nEs ist kein E-Mail-Programm (MAPI) installiert."},
    };
    // Each case gets a fresh fake, so its calls start empty. A refused sign-on or a zero session
    // returns before SetSessionID, which leaves only "SignOn" with no SignOff, while a failed Send
    // still signs off. The German cases check that the NoMailProgram line is appended in the
    // chosen language.
    for (const Case& c : cases) {
        FakeMailControls m;
        m.signOnResult = c.signOn;
        m.sendResult = c.send;
        m.sessionId = c.session;
        LanguageFlag = c.language;
        std::string r;
        SendVoxletByMail("x.wav", r, m, m);
        EXPECT_EQ(m.calls, c.calls) << c.what;
        EXPECT_EQ(r, c.result) << c.what;
        EXPECT_FALSE(vle.MailBusy) << c.what;
    }
}

// With an empty path, BusyScope still sets and clears the flag, but no control is touched and
// result is never assigned.
TEST_F(MailTest, AnEmptyPathSendsNothing) {
    SendVoxletByMail("", result, mail, mail);
    EXPECT_TRUE(mail.calls.empty());
    EXPECT_TRUE(result.empty());
    EXPECT_FALSE(vle.MailBusy);
}

// Without a mail program the platform controls say so in the user's language.
TEST_F(MailTest, NoMailProgramInstalled) {
    LanguageFlag = kLangGerman;
    // A library name that cannot be loaded makes SignOn report NoMailProgram. The same controls
    // are used twice, and each text is built from LanguageFlag at the time of the call.
    SimpleMapiSession session("no-such-mail-program.dll");
    SimpleMapiMessages messages(session);
    SendVoxletByMail("C:\\Diktate\\VLPC007.wav", result, session, messages);
    EXPECT_EQ(result, "Fehler beim Versand des Voxlets.\r\nEs ist kein E-Mail-Programm (MAPI) installiert.");
    LanguageFlag = kLangEnglish;
    SendVoxletByMail("C:\\Diktate\\VLPC007.wav", result, session, messages);
    EXPECT_EQ(result, "Error sending Voxlet.\r\nNo e-mail program (MAPI) is installed.");
}

// Records each attachment path in place of mailing it.
struct MailingHost : IKeypadHost {
    std::vector<std::string> sent;
    void SendByMail(const std::string& attachment) override { sent.push_back(attachment); }
};

// The send key mails the dictation's video when it has one, else the sound
// file; while a mail is under way the keypad takes no key.
using SendKeyTest = vltest::RecorderTest;

TEST_F(SendKeyTest, MailsTheVideoOrTheSoundFile) {
    MailingHost host;
    vleKeypad keypad(host);
    std::string wav = vl::test::Here("memo.wav"), avi = vl::test::Here("memo.avi");
    vl::test::WriteText(wav, std::string(4000, 'x'));
    vle.CurrentSoundFile = wav;
    // Only the wav exists here, so it is sent. Once memo.avi is written the next key sends the
    // video, and the key pressed while MailBusy is set adds nothing.
    keypad.btnAud_Click(pad::Send);
    vl::test::WriteText(avi, "avi");
    keypad.btnAud_Click(pad::Send);
    vle.MailBusy = true;
    keypad.btnAud_Click(pad::Send);
    vle.MailBusy = false;
    EXPECT_EQ(host.sent, (Calls{wav, avi}));
    EXPECT_EQ(vle.CurrentSoundFile, wav);  // opened again after the send
    DeleteFileA(wav.c_str());
    DeleteFileA(avi.c_str());
}

// The platform controls drive Simple MAPI of a stand-in mail program.
class SimpleMapiTest : public MailTest {
protected:
    void SetUp() override {
        // The library is found relative to the program folder, and GetFullPathNameA resolves the
        // "..". A failed ASSERT in SetUp ends the test before its body runs.
        std::string rel = ProgramFolder() + "\\..\\fakes\\mapi\\FakeMapi32.dll";
        char full[MAX_PATH * 2] = {};
        GetFullPathNameA(rel.c_str(), sizeof full, full, nullptr);
        path = full;
        lib = LoadLibraryA(path.c_str());
        ASSERT_NE(lib, nullptr) << path;
        script = reinterpret_cast<decltype(script)>(GetProcAddress(lib, "FakeMapiScript"));
        record = reinterpret_cast<decltype(record)>(GetProcAddress(lib, "FakeMapiRecord"));
        ASSERT_TRUE(script && record);
    }
    void TearDown() override {
        if (lib) FreeLibrary(lib);
        MailTest::TearDown();
    }
    // Reads the library's log into a zeroed buffer, which yields the text up to its first NUL.
    std::string Record() {
        char buf[4096] = {};
        record(buf, sizeof buf);
        return buf;
    }
    std::string path;
    HMODULE lib = nullptr;
    // The first argument of script sets the logon result, the second the send result, and the
    // third the session that the record later shows.
    void(WINAPI* script)(ULONG, ULONG, ULONG_PTR) = nullptr;
    int(WINAPI* record)(char*, int) = nullptr;
};

TEST_F(SimpleMapiTest, SignsOnSendsWithTheDialogAndSignsOff) {
    script(0, 0, 0x51);
    {
        SimpleMapiSession session(path);
        SimpleMapiMessages messages(session);
        SendVoxletByMail("C:\\Diktate\\VLPC007.wav", result, session, messages);
    }
    EXPECT_EQ(result, "Voxlet placed in outbox.");
    // Expected is one logon, then one send with no recipients and one file at position 0, then a
    // logoff with the same session as the send.
    EXPECT_EQ(Record(),
              "logon flags=1 profile=(null) password=(null)\n"
              "send session=81 flags=9 subject=Voxlet note=[ ] recipients=0 files=1"
              " file=C:\\Diktate\\VLPC007.wav name=VLPC007.wav position=0\n"
              "logoff session=81\n");
}

TEST_F(SimpleMapiTest, ARefusedSignOnOrCancelledSendIsAFailure) {
    script(1 /* user abort */, 0, 0x51);
    {
        SimpleMapiSession session(path);
        SimpleMapiMessages messages(session);
        SendVoxletByMail("x.wav", result, session, messages);
    }
    EXPECT_EQ(result, "Error sending Voxlet.");
    // A refused logon leaves only the logon line: no send and no logoff.
    EXPECT_EQ(Record(), "logon flags=1 profile=(null) password=(null)\n");

    script(0, 1 /* user abort */, 0x52);
    {
        SimpleMapiSession session(path);
        SimpleMapiMessages messages(session);
        SendVoxletByMail("x.wav", result, session, messages);
    }
    EXPECT_EQ(result, "Error sending Voxlet.");
    // A cancelled send is still followed by a logoff of its session.
    EXPECT_NE(Record().find("logoff session=82\n"), std::string::npos);
}

}  // namespace
