#include "recorder/vleKeypad.h"

#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace vlpc;
using vltest::RecorderTest;

std::string Enabled(const ButtonPlan& p) {
    std::string s;
    for (int i = 0; i < pad::Count; ++i)
        if (p.enabled[i]) s += (s.empty() ? "" : " ") + std::to_string(i);
    return s;
}

TEST(UpdateButtonsRule, CodeTimesLengthTimesNearEnd) {
    struct Case {
        int code;
        double len, pos;
        const char* enabled;
        int pointer;
    } cases[] = {
        // No length: only the code's own buttons (the file buttons stay off).
        {1, 0, 0, "0", 0},
        {2, 0, 0, "0 2", 2},  // fast forward off: within 5 s of the end
        {5, 0, 0, "1 7 9", 1},
        // A long file in the middle.
        {1, 60000, 30000, "0 3 4 5 6 11 12", 0},
        {2, 60000, 0, "0 2 3 4 5 6 8 10 11 12", 2},
        {3, 60000, 60000, "0 2 3 4 5 6 7 9 11 12", 2},
        {4, 60000, 30000, "0 2 3 4 5 6 7 8 9 10 11 12", 2},
        {5, 60000, 30000, "1 7 8 9 10 11", 1},
        {6, 60000, 30000, "2 11", 2},
        // Less than 5 s to the end: fast forward and to-end off.
        {4, 60000, 55001, "0 2 3 4 5 6 7 9 11 12", 2},
        {4, 60000, 55000, "0 2 3 4 5 6 7 8 9 10 11 12", 2},
    };
    for (const Case& c : cases) {
        ButtonPlan p = UpdateButtonsRule(c.code, c.len, c.pos, false, pad::Play);
        EXPECT_EQ(Enabled(p), c.enabled) << "code " << c.code << " len " << c.len << " pos " << c.pos;
        EXPECT_EQ(p.pointer, c.pointer) << "code " << c.code;
        EXPECT_TRUE(p.cmdNew);
        EXPECT_FALSE(p.cmdNext);
    }
    EXPECT_TRUE(UpdateButtonsRule(1, 0, 0, true, 0).cmdNext);
}

TEST(DigitKeys, MapToKeypadButtons) {
    std::array<bool, pad::Count> all{}, none{};
    all.fill(true);
    const char keys[] = "1234567890";
    const int withAll[] = {0, 1, 2, 3, 4, 5, 6, -1, -1, 11};
    const int withNone[] = {-1, 1, -1, -1, -1, -1, -1, -1, -1, 11};  // "2" and "0" act even when disabled
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(DigitKeyIndex(keys[i], all), withAll[i]) << keys[i];
        EXPECT_EQ(DigitKeyIndex(keys[i], none), withNone[i]) << keys[i];
    }
    EXPECT_EQ(DigitKeyIndex('a', all), -1);
}

void Touch(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

struct ScriptedHost : IKeypadHost {
    IFileView* files = nullptr;
    std::string typed;           // what the user types into the name field
    bool closeWhileEditing = false;
    int transportLooks = 0, buttonPlans = 0, edits = 0, endEdits = 0;
    std::string proposalShown;
    void ShowTransportState() override { ++transportLooks; }
    void ApplyButtons(const ButtonPlan&) override { ++buttonPlans; }
    void BeginNameEdit(const std::string& proposal) override {
        ++edits;
        proposalShown = proposal;
        if (!proposal.empty()) files->SetNameField(proposal);
    }
    bool WaitForNameEdit() override {
        files->SetNameField(typed);
        vle.NameEditing = false;
        return !closeWhileEditing;
    }
    void EndNameEdit() override { ++endEdits; }
    std::string ProposedTitleName() override { return "Letter to Smith"; }
};

class KeypadTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        dir = folder + "\\dict";
        CreateDirectoryA(dir.c_str(), nullptr);
        WriteKey(ini::NetworkDrive, dir);
        files.SetNameField("name");
        host.files = &files;
    }
    void TearDown() override {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE) {
            do DeleteFileA((dir + "\\" + fd.cFileName).c_str());
            while (FindNextFileA(h, &fd));
            FindClose(h);
        }
        RecorderTest::TearDown();
    }
    // A dictation of that name in the folder, opened as the current one.
    void Dictation(const std::string& name, bool withSides) {
        Touch(dir + "\\" + name + ".wav", "wav");
        if (withSides) {
            Touch(dir + "\\" + name + ".bmp", "bmp");
            Touch(dir + "\\" + name + ".avi", "avi");
        }
        vle.CurrentSoundFile = dir + "\\" + name + ".wav";
        files.SetNameField(name);
    }
    bool Exists(const std::string& name) { return FileExists(dir + "\\" + name); }

    ScriptedHost host;
    vleKeypad keypad{host};
    std::string dir;
};

TEST_F(KeypadTest, RecordKeyProposesRecordsPausesAndToggles) {
    // First press: a numbered name and a new recording at once.
    keypad.btnAud_Click(pad::Record);
    EXPECT_EQ(files.NameField(), "VLPC001");
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\VLPC001.wav");
    EXPECT_TRUE(vle.RecordKeyActive);
    EXPECT_TRUE(vle.TakeActive);
    EXPECT_EQ(host.transportLooks, 1);
    std::string cmds = kernel.Commands();
    EXPECT_NE(cmds.find("261 15 266 263"), std::string::npos) << cmds;  // "new"
    EXPECT_EQ(cmds.substr(cmds.size() - 11), "262 260 259") << cmds;  // "record"

    // Second press while recording: pause, the record key is released.
    kernel.SetFile(1, 3.0, 49, 11025);
    kernel.SetState(rsRecording);
    Touch(vle.CurrentSoundFile, "wav");  // the kernel wrote the take
    kernel.ClearLog();
    keypad.btnAud_Click(pad::Record);
    EXPECT_EQ(kernel.Commands(), "3");
    EXPECT_FALSE(vle.RecordKeyActive);

    // Third press: the take goes on.
    kernel.SetState(rsPaused);
    kernel.ClearLog();
    keypad.btnAud_Click(pad::Record);
    EXPECT_EQ(kernel.Commands(), "262 260 259");
    EXPECT_EQ(files.NameField(), "VLPC001");
}

// A folder that is full or cannot be written: the kernel makes no file and
// starts no take. The record key says so once, naming the folder, and
// leaves the keypad, the flags and the name as they were; it moves on to
// no other name (another file in the same folder would fare no better).
TEST_F(KeypadTest, RecordKeyInAFolderThatCannotTakeTheSoundSaysSoOnce) {
    struct Case {
        int32_t result;
        int language;
        const char* before;  // the message up to the folder
        const char* reason;  // right after it
    } cases[] = {
        {kc::DiskFull, kLangEnglish, "The folder \"", "\" is full.\r\nNothing is recorded."},
        {kc::WriteFailed, kLangEnglish, "The folder \"", "\" cannot be written to.\r\nNothing is recorded."},
        // Umlauts reach the box as single bytes.
        {kc::DiskFull, kLangGerman, "Der Ordner \"", "\" ist voll.\r\nEs wird nichts aufgenommen. Schaffen Sie dort Platz "
                                                    "oder w\xE4hlen Sie"},
        {kc::WriteFailed, kLangGerman, "In den Ordner \"", "\" kann nicht geschrieben werden.\r\nEs wird nichts "
                                                          "aufgenommen. W\xE4hlen Sie"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " language " + std::to_string(c.language));
        LanguageFlag = c.language;
        kernel.Reset();
        kernel.SetResult(259, c.result);
        files.errors.clear();
        files.SetNameField("name");
        vle.CurrentSoundFile.clear();
        vle.RecordKeyActive = vle.TakeActive = vle.RecordFlag = false;
        WriteKey(ini::Counter, "0");
        host.transportLooks = 0;
        display.codes.clear();

        keypad.btnAud_Click(pad::Record);
        ASSERT_EQ(files.errors.size(), 1u);
        EXPECT_EQ(files.errors[0].find(c.before + dir + c.reason), 0u) << files.errors[0];
        EXPECT_EQ(host.transportLooks, 0);
        EXPECT_FALSE(vle.RecordKeyActive);
        EXPECT_FALSE(vle.TakeActive);
        EXPECT_FALSE(vle.RecordFlag);
        // The keypad as "new" left it: nothing runs.
        EXPECT_EQ(display.LastCode(), 1);
        // One attempt; the name stays.
        std::string cmds = kernel.Commands();
        EXPECT_EQ(cmds.substr(cmds.find("266")), "266 263 262 260 259") << cmds;
        EXPECT_EQ(vle.CurrentSoundFile, dir + "\\VLPC001.wav");
        EXPECT_EQ(files.NameField(), "VLPC001");
        EXPECT_EQ(ReadKey(ini::Counter), "1");
        EXPECT_FALSE(Exists("VLPC001.wav"));
        EXPECT_FALSE(Exists("VLPC002.wav"));
        EXPECT_FALSE(Exists("VLPC001_2.wav"));
    }
    LanguageFlag = kLangEnglish;
}

// The same on a dictation with a paused take: the take stays paused, and the
// next press tries again.
TEST_F(KeypadTest, RecordKeyOnAPausedTakeOfAFullFolderLeavesItPaused) {
    Dictation("doc", false);
    kernel.SetFile(1, 4.0, 49, 11025);
    kernel.SetState(rsPaused);
    vle.TakeActive = true;
    vle.RecordFlag = true;
    kernel.SetResult(259, kc::DiskFull);
    display.codes.clear();
    for (int press = 1; press <= 2; ++press) {
        kernel.ClearLog();
        keypad.btnAud_Click(pad::Record);
        EXPECT_EQ(kernel.Commands(), "262 260 259");
        ASSERT_EQ(files.errors.size(), static_cast<size_t>(press));
        EXPECT_EQ(host.transportLooks, 0);
        EXPECT_TRUE(vle.TakeActive);
        EXPECT_TRUE(vle.RecordFlag);
        EXPECT_TRUE(display.codes.empty());
    }
    EXPECT_NE(files.errors[0].find("\"" + dir + "\" is full."), std::string::npos) << files.errors[0];
}

// The rewind key arms the stop at the start; stop and play end the winding.
TEST_F(KeypadTest, RewindArmsTheStopAtTheStart) {
    Dictation("doc", false);
    kernel.SetFile(1, 6.0, 1, 11025);
    for (int end : {pad::Stop, pad::Play}) {
        SCOPED_TRACE(end);
        kernel.SetState(rsPlaying);
        kernel.SetPosition(3000);
        keypad.btnAud_Click(pad::Rewind);
        EXPECT_TRUE(vle.StopAtStart);
        EXPECT_TRUE(vle.SpoolActive);
        keypad.btnAud_Click(end);
        EXPECT_FALSE(vle.StopAtStart);
        EXPECT_FALSE(vle.SpoolActive);
    }
}

TEST_F(KeypadTest, WhileTheNameIsEditedAPressOnlyEndsTheEditing) {
    vle.NameEditing = true;
    keypad.btnAud_Click(pad::Play);
    EXPECT_FALSE(vle.NameEditing);
    vle.NameEditing = true;
    keypad.btnAudio_MouseDown(img::Play, vleKeypad::kLeft);
    EXPECT_TRUE(vle.NameEditing);  // the press does nothing, the release ends it
    keypad.btnAudio_MouseUp(img::Play, vleKeypad::kLeft);
    EXPECT_FALSE(vle.NameEditing);
    vle.NameEditing = true;
    std::array<bool, pad::Count> all{};
    all.fill(true);
    keypad.Form_KeyPress('3', all);
    EXPECT_EQ(kernel.Commands(), "");
}

TEST_F(KeypadTest, FirstImagePressOnlyArmsTheTake) {
    keypad.btnAudio_MouseDown(img::Record, vleKeypad::kLeft);
    EXPECT_TRUE(vle.RecordKeyActive);
    EXPECT_TRUE(vle.NameEditing);
    EXPECT_EQ(files.NameField(), "VLPC001");
    EXPECT_EQ(kernel.Commands(), "");
    keypad.btnAudio_MouseUp(img::Record, vleKeypad::kLeft);
    EXPECT_FALSE(vle.NameEditing);
    keypad.btnAudio_MouseDown(img::Record, vleKeypad::kLeft);
    std::string cmds = kernel.Commands();
    EXPECT_EQ(cmds.substr(cmds.size() - 11), "262 260 259") << cmds;
}

TEST_F(KeypadTest, RenameMovesTheDictationWithItsSideFiles) {
    Dictation("VL007", true);  // an automatic name takes the title's
    host.typed = "  Smith memo ";
    keypad.btnAud_Click(pad::Rename);
    EXPECT_EQ(host.proposalShown, "Letter to Smith");
    for (const char* ext : {".wav", ".bmp", ".avi"}) {
        EXPECT_TRUE(Exists(std::string("Smith memo") + ext)) << ext;
        EXPECT_FALSE(Exists(std::string("VL007") + ext)) << ext;
    }
    EXPECT_EQ(Slurp(dir + "\\Smith memo.bmp"), "bmp");
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\Smith memo.wav");
    EXPECT_EQ(host.endEdits, 1);
    EXPECT_FALSE(vle.NameEditing);
}

TEST_F(KeypadTest, RenameRefusesExistingTargetsBadNamesAndBlanks) {
    struct Case {
        const char* typed;
        bool showsError;
    } cases[] = {{"other", true}, {"..\\escape", true}, {"a:b", true}, {"   ", false}, {"CON", true}};
    Touch(dir + "\\other.avi", "theirs");  // one side file of another dictation is enough to refuse
    for (const Case& c : cases) {
        Dictation("memo", true);
        files.errors.clear();
        host.typed = c.typed;
        keypad.btnAud_Click(pad::Rename);
        EXPECT_EQ(files.errors.empty(), !c.showsError) << c.typed;
        EXPECT_EQ(files.NameField(), "memo") << c.typed;
        EXPECT_TRUE(Exists("memo.wav") && Exists("memo.bmp") && Exists("memo.avi")) << c.typed;
        EXPECT_EQ(vle.CurrentSoundFile, dir + "\\memo.wav") << c.typed;
    }
    EXPECT_EQ(Slurp(dir + "\\other.avi"), "theirs");
}

TEST_F(KeypadTest, RenameActsOnTheCurrentDictationOnly) {
    // A dictation "memo" in the folder, and one of the same name elsewhere
    // (opened by a client, a drop or the command line) that is current.
    Touch(dir + "\\memo.wav", "folder's");
    Touch(dir + "\\memo.bmp", "folder's picture");
    std::string elsewhere = folder + "\\elsewhere";
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    Touch(elsewhere + "\\memo.wav", "client's");
    vle.CurrentSoundFile = elsewhere + "\\memo.wav";
    files.SetNameField("memo");
    host.typed = "renamed";
    keypad.btnAud_Click(pad::Rename);
    ASSERT_EQ(files.errors.size(), 1u) << "the user is told";
    EXPECT_NE(files.errors[0].find(elsewhere + "\\memo.wav"), std::string::npos) << files.errors[0];
    EXPECT_EQ(files.NameField(), "memo") << "the field shows the dictation's name";
    EXPECT_EQ(Slurp(dir + "\\memo.wav"), "folder's");
    EXPECT_EQ(Slurp(dir + "\\memo.bmp"), "folder's picture");
    EXPECT_EQ(Slurp(elsewhere + "\\memo.wav"), "client's");
    EXPECT_FALSE(Exists("renamed.wav") || Exists("renamed.bmp"));
    EXPECT_EQ(vle.CurrentSoundFile, elsewhere + "\\memo.wav");
    DeleteFileA((elsewhere + "\\memo.wav").c_str());

    // No dictation current: the typed name is the next recording's; no file moves.
    vle.CurrentSoundFile.clear();
    files.errors.clear();
    keypad.btnAud_Click(pad::Rename);
    EXPECT_TRUE(files.errors.empty());
    EXPECT_EQ(files.NameField(), "renamed");
    EXPECT_EQ(Slurp(dir + "\\memo.wav"), "folder's");
    EXPECT_FALSE(Exists("renamed.wav"));

    // The current dictation of the folder is the one renamed, whatever the field showed.
    Touch(dir + "\\current.wav", "current");
    vle.CurrentSoundFile = dir + "\\current.wav";
    files.SetNameField("memo");
    keypad.btnAud_Click(pad::Rename);
    EXPECT_TRUE(files.errors.empty()) << files.errors[0];
    EXPECT_EQ(Slurp(dir + "\\renamed.wav"), "current");
    EXPECT_FALSE(Exists("current.wav"));
    EXPECT_EQ(Slurp(dir + "\\memo.wav"), "folder's");
    EXPECT_EQ(Slurp(dir + "\\memo.bmp"), "folder's picture");
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\renamed.wav");

    // A current dictation not yet written cannot be renamed: said, not silent.
    vle.CurrentSoundFile = dir + "\\unsaved.wav";
    files.SetNameField("unsaved");
    host.typed = "later";
    keypad.btnAud_Click(pad::Rename);
    ASSERT_EQ(files.errors.size(), 1u);
    EXPECT_EQ(files.NameField(), "unsaved");
    EXPECT_FALSE(Exists("later.wav"));
}

TEST_F(KeypadTest, MoveIsAllOrNothing) {
    Touch(dir + "\\a.wav", "wav");
    Touch(dir + "\\a.bmp", "bmp");
    Touch(dir + "\\a.avi", "avi");
    // The .avi cannot move: the target appears after the plan was made.
    Touch(dir + "\\b.avi", "theirs");
    EXPECT_FALSE(MoveDictationFiles(dir, "a", "b"));
    EXPECT_TRUE(Exists("a.wav") && Exists("a.bmp") && Exists("a.avi"));
    EXPECT_FALSE(Exists("b.wav") || Exists("b.bmp"));
    EXPECT_EQ(Slurp(dir + "\\b.avi"), "theirs");
}

TEST_F(KeypadTest, RenameEndsWhenTheWindowCloses) {
    Dictation("memo", false);
    host.typed = "new name";
    host.closeWhileEditing = true;
    keypad.btnAud_Click(pad::Rename);
    EXPECT_TRUE(Exists("memo.wav"));
    EXPECT_FALSE(Exists("new name.wav"));
    EXPECT_FALSE(vle.NameEditing);
}

TEST_F(KeypadTest, DoubleClickNearTheEndPlaysTheLastThreeSeconds) {
    kernel.SetFile(1, 10.0, 1, 11025);
    kernel.SetState(rsStopped);
    kernel.SetPosition(9900);
    vle.CurrentSoundFile = dir + "\\x.wav";
    vle.SoundInfo.Duration = 10.0;
    keypad.btnAudio_DblClick(img::Record);
    std::string texts;
    for (auto& c : kernel.CommandCalls())
        if (c.code == 7) texts += std::string(c.text) + ";";
    // "eof", then 3 s before the end (the fake's position stays where it was scripted).
    EXPECT_EQ(texts.substr(0, 11), "10000;7000;") << kernel.Commands();
    EXPECT_EQ(kernel.CommandCalls().back().code, 3);
    kernel.SetState(rsPlaying);
    kernel.ClearLog();
    keypad.btnAudio_DblClick(img::Record);
    EXPECT_EQ(kernel.Commands(), "");
}

}  // namespace
