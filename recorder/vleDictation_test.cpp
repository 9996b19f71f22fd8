#include "recorder/vleDictation.h"

#include "recorder/ApiSupport.h"
#include "recorder/DictationName.h"
#include "recorder/modHelper.h"
#include "recorder/modSound.h"
#include "recorder/testing/InsideCommand.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/vleTransport.h"
#include "recorder/vleKeypad.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace vlpc;
using vltest::RecorderTest;

void Touch(const std::string& path, const std::string& content = "x") {
    std::ofstream(path, std::ios::binary) << content;
}

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class DictationTest : public RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        dir = folder + "\\dict";
        CreateDirectoryA(dir.c_str(), nullptr);
        WriteKey(ini::NetworkDrive, dir);
        files.SetNameField("name");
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
    // The backup path the kernel was given for the new dictation.
    std::string BackupPathSent() {
        for (auto& c : kernel.CommandCalls())
            if (c.code == 266) return c.text;
        return "";
    }
    std::string dir;
};

TEST_F(DictationTest, NumberedNamesWrapAfter999) {
    struct { const char* counter; const char* bkz; const char* name; const char* after; } cases[] = {
        {"", "", "VLPC001", "1"},          {"6", "", "VLPC007", "7"},       {"999", "", "VLPC000", "1000"},
        {"1000", "", "VLPC001", "1"},      {"41", "MUE", "MUE042", "42"},  {"abc", "", "VLPC001", "1"},
    };
    for (auto& c : cases) {
        WriteKey(ini::Counter, c.counter);
        WriteKey(ini::BKZ, c.bkz);
        files.SetNameField("name");
        EXPECT_EQ(GetNewFileName(), c.name) << c.counter;
        EXPECT_EQ(ReadKey(ini::Counter), c.after);
        EXPECT_EQ(files.NameField(), c.name);
    }
    // An empty field and the "loading" dots also mean: no proposal.
    for (const char* field : {"", ". . .", "loading . . ."}) {
        WriteKey(ini::Counter, "7");
        files.SetNameField(field);
        EXPECT_EQ(GetNewFileName(), "VLPC008") << field;
    }
    files.SetNameField("Brief an Müller");
    EXPECT_EQ(GetNewFileName(), "Brief an Müller");
}

// A new dictation never replaces an existing one: the next free name instead.
TEST_F(DictationTest, NewDictationTakesTheNextFreeName) {
    WriteKey(ini::Counter, "0");
    Touch(dir + "\\VLPC001.wav", "first dictation");
    Touch(dir + "\\VLPC002.wav", "second dictation");
    OpenSoundFile("new");
    EXPECT_EQ(vle.CurrentSoundFile, dir + "\\VLPC003.wav");
    EXPECT_EQ(BackupPathSent(), dir + "\\VLPC003.wav");
    EXPECT_EQ(ReadKey(ini::Counter), "3");
    EXPECT_EQ(files.NameField(), "VLPC003");
    EXPECT_EQ(Slurp(dir + "\\VLPC001.wav"), "first dictation");
    EXPECT_EQ(Slurp(dir + "\\VLPC002.wav"), "second dictation");

    // Across the wrap: 999 -> 000 is taken, 001 is taken, 002 is free.
    vle.CurrentSoundFile.clear();
    kernel.ClearLog();
    WriteKey(ini::Counter, "999");
    Touch(dir + "\\VLPC000.wav", "zero");
    files.SetNameField("name");
    OpenSoundFile("new");
    EXPECT_EQ(BackupPathSent(), dir + "\\VLPC003.wav");  // 000, 001 and 002 are taken
    EXPECT_EQ(Slurp(dir + "\\VLPC000.wav"), "zero");

    // A typed name that is taken gets a number.
    vle.CurrentSoundFile.clear();
    kernel.ClearLog();
    Touch(dir + "\\Brief.wav", "typed");
    Touch(dir + "\\Brief_2.wav", "typed 2");
    files.SetNameField("Brief");
    OpenSoundFile("new");
    EXPECT_EQ(BackupPathSent(), dir + "\\Brief_3.wav");
    EXPECT_EQ(files.NameField(), "Brief_3");
    EXPECT_EQ(Slurp(dir + "\\Brief.wav"), "typed");
}

// A take whose start was given from inside another kernel command (a timer's
// while the kernel waits) was never carried out: the new dictation's file is
// still not made, so a file another program makes under its name later is
// left alone and the next take goes to the next free name.
TEST_F(DictationTest, ATakeNeverStartedMakesNoFile) {
    WriteKey(ini::Counter, "0");
    OpenSoundFile("new");
    const std::string first = dir + "\\VLPC001.wav";
    ASSERT_EQ(vle.CurrentSoundFile, first);
    vltest::InsideCommand inside;
    inside.Post([] { SendAudioCommand("record"); });
    kernel.SetPumping(1);
    SetAudioPosition(0);
    kernel.SetPumping(0);
    EXPECT_EQ(kernel.Refused(), "") << "the take's commands reached the kernel inside another";
    Touch(first, "another program's");
    kernel.SetResult(kc::RecordSoundfile, kc::RecordRefused);  // the kernel never opens an existing file
    SendAudioCommand("record");
    EXPECT_NE(vle.CurrentSoundFile, first);
    EXPECT_EQ(Slurp(first), "another program's");
}

TEST_F(DictationTest, DictationFolderWithTrailingBackslash) {
    WriteKey(ini::NetworkDrive, dir + "\\");
    WriteKey(ini::Counter, "4");
    OpenSoundFile("new");
    EXPECT_EQ(BackupPathSent(), dir + "\\VLPC005.wav");
    EXPECT_EQ(kernel.Commands(), "3 261 15 266 263");  // "pause" first, then "new"
    EXPECT_EQ(display.LastCode(), 1);
}

TEST(DictationName, HostileNamesAreRefused) {
    const char* refused[] = {
        "..\\evil", "..", "...", "a/b", "sub\\name", "C:name", "\\\\server\\share\\x", "con", "CON", "Con.txt",
        "nul", "aux.wav", "prn", "com1", "LPT9", "a?b", "a*b", "a<b", "a>b", "a|b", "a\"b", "x.", "   ",
        "", "name..wav", "tab\there", std::string(201, 'a').c_str(),
    };
    for (const char* name : refused) {
        std::string reason;
        EXPECT_EQ(CleanDictationName(name, &reason), "") << name;
        EXPECT_FALSE(reason.empty()) << name;
    }
    struct { const char* in; const char* out; } accepted[] = {
        {"  Brief an Müller  ", "Brief an Müller"}, {"a.b", "a.b"}, {"COM10", "COM10"}, {"console", "console"},
        {"VLPC001", "VLPC001"}, {".hidden", ".hidden"},
    };
    for (auto& a : accepted) EXPECT_EQ(CleanDictationName(a.in), a.out) << a.in;
}

TEST(DictationName, WindowTitlesBecomeOneComponent) {
    struct { const char* title; const char* name; } cases[] = {
        {"C:\\docs\\a.doc - Word", "C__docs_a.doc - Word"},
        {"..\\..\\Windows", "____Windows"},
        {"Re: Angebot?", "Re_ Angebot_"},
        {"CON", ""},
        {"Bericht...", "Bericht_"},
        {"   ", ""},
    };
    for (auto& c : cases) EXPECT_EQ(NameFromWindowTitle(c.title), c.name) << c.title;
}

TEST_F(DictationTest, HostileNameFieldCreatesNothing) {
    for (const char* field : {"..\\..\\evil", "C:\\Windows\\win", "con", "a:b"}) {
        kernel.ClearLog();
        files.errors.clear();
        vle.CurrentSoundFile.clear();
        files.SetNameField(field);
        OpenSoundFile("new");
        EXPECT_EQ(BackupPathSent(), "") << field;
        EXPECT_EQ(vle.CurrentSoundFile, "") << field;
        EXPECT_EQ(files.errors.size(), 1u) << field;
    }
    // The abbreviation comes from the settings file: the same rules hold.
    kernel.ClearLog();
    files.errors.clear();
    WriteKey(ini::BKZ, "..\\..\\x");
    files.SetNameField("name");
    OpenSoundFile("new");
    EXPECT_EQ(BackupPathSent(), "");
    EXPECT_EQ(files.errors.size(), 1u);
}

TEST_F(DictationTest, DeleteTakesTheSideFilesWhateverTheirCase) {
    struct { const char* wav; const char* bmp; const char* avi; } cases[] = {
        {"a.wav", "a.bmp", "a.avi"},
        {"B.WAV", "B.bmp", "B.AVI"},
        {"c.Wav", "c.BMP", "c.avi"},
    };
    Touch(dir + "\\other.bmp");
    Touch(dir + "\\a.wav.bmp");
    for (auto& c : cases) {
        for (const char* f : {c.wav, c.bmp, c.avi}) Touch(dir + "\\" + f);
        vle.CurrentSoundFile = dir + "\\" + c.wav;
        CloseDictation(true);
        for (const char* f : {c.wav, c.bmp, c.avi}) EXPECT_FALSE(FileExists(dir + "\\" + f)) << f;
        EXPECT_EQ(vle.CurrentSoundFile, "");
    }
    EXPECT_TRUE(FileExists(dir + "\\other.bmp"));
    EXPECT_TRUE(FileExists(dir + "\\a.wav.bmp"));

    // Closing without delete keeps everything.
    Touch(dir + "\\keep.wav");
    Touch(dir + "\\keep.bmp");
    vle.CurrentSoundFile = dir + "\\keep.wav";
    CloseDictation(false);
    EXPECT_TRUE(FileExists(dir + "\\keep.wav"));
    EXPECT_TRUE(FileExists(dir + "\\keep.bmp"));
}

TEST_F(DictationTest, OpenShowsTheFileAndItsPicture) {
    Touch(dir + "\\Memo.wav");
    Touch(dir + "\\Memo.BMP");
    kernel.SetFile(1, 4.0, 1, 11025);
    OpenSoundFile(dir + "\\Memo.wav");
    EXPECT_EQ(kernel.Commands(), "3 261 15 13 1 263 20 7");  // pause, open, eof
    EXPECT_EQ(files.NameField(), "Memo");
    EXPECT_EQ(files.picture, dir + "\\Memo.bmp");
    EXPECT_TRUE(vle.FileHasSound);
    EXPECT_TRUE(tmrPegel.Enabled());

    OpenSoundFile("");
    EXPECT_EQ(vle.CurrentSoundFile, "");
    EXPECT_EQ(files.NameField(), "name");
    EXPECT_FALSE(tmrPegel.Enabled());
}

TEST(Disk, RootsAndFolders) {
    struct { const char* path; const char* root; } roots[] = {
        {"C:\\Diktate", "C:\\"}, {"d:", "d:\\"}, {"\\\\srv\\share\\Diktate\\2024", "\\\\srv\\share\\"},
        {"\\\\srv\\share", "\\\\srv\\share\\"}, {"\\\\srv", ""}, {"relative", ""}, {"", ""},
    };
    for (auto& r : roots) EXPECT_EQ(DiskRootOf(r.path), r.root) << r.path;

    struct { const char* in; const char* out; } folders[] = {
        {"C:\\a\\\\b\\", "C:\\a\\b"}, {"C:\\", "C:\\"}, {" \\\\srv\\share\\dir\\ ", "\\\\srv\\share\\dir"},
        {"\\\\srv\\\\share", "\\\\srv\\share"},
    };
    for (auto& f : folders) EXPECT_EQ(NormalizeFolderPath(f.in), f.out) << f.in;

    std::string here = vltest::CurrentFolder();
    CreateDirectoryA((here + "\\sub").c_str(), nullptr);
    vltest::RecordingDisplay d;
    (void)d;
    std::ofstream(here + "\\sub\\f.txt") << "x";
    EXPECT_TRUE(FolderExists(here + "\\\\sub\\"));
    EXPECT_FALSE(FolderExists(here + "\\nothing-here"));
    EXPECT_GT(GetDiskFreeBytes(here), 0);
    EXPECT_LE(GetDiskFreeBytes(here), 2000000000.0);
}

TEST_F(DictationTest, RecordableSecondsFollowTheDictationFolder) {
    EXPECT_GT(GetMaxRecordSeconds(), 0);
    EXPECT_LE(GetMaxRecordSeconds(), 900);
    // Free space that cannot be measured sets no limit of its own: a
    // relative folder is measured below the current folder, a drive that
    // does not answer gives the longest take.
    const int32_t absolute = GetMaxRecordSeconds();
    WriteKey(ini::NetworkDrive, "dict");
    EXPECT_GT(GetDiskFreeBytes("dict"), 0);
    EXPECT_EQ(GetMaxRecordSeconds(), absolute);
    WriteKey(ini::NetworkDrive, "Q:\\Diktate");
    if (GetDriveTypeA("Q:\\") == DRIVE_NO_ROOT_DIR) {
        EXPECT_EQ(GetDiskFreeBytes("Q:\\Diktate"), kFreeSpaceUnknown);
        EXPECT_EQ(GetMaxRecordSeconds(), 900);
    }
    WriteKey(ini::NetworkDrive, "\\\\srv");
    EXPECT_EQ(GetMaxRecordSeconds(), 900);
}

// A refused name makes no file, and the record key then records nothing:
// the dictation closed before stays as it was.
TEST_F(DictationTest, RefusedNameStopsTheRecordKey) {
    WriteKey(ini::BKZ, "a/b");
    WriteKey(ini::Counter, "2");
    const std::string closed = dir + "\\AB002.wav";
    Touch(closed, "RIFF the closed dictation");
    IKeypadHost host;
    vleKeypad keypad(host);
    // Closed by "new" of the one-shot command: the closed path is not kept.
    OpenSoundFile(closed);
    OpenSoundFile("new");
    EXPECT_EQ(vle.CurrentSoundFile, "");
    EXPECT_EQ(files.errors.size(), 1u);
    // New, then the record key.
    OpenSoundFile("");
    files.SetNameField("name");
    kernel.ClearLog();
    files.errors.clear();
    keypad.btnAud_Click(pad::Record);
    EXPECT_EQ(files.errors.size(), 1u);
    EXPECT_EQ(kernel.Commands().find("259"), std::string::npos) << kernel.Commands();
    EXPECT_EQ(vle.CurrentSoundFile, "");
    EXPECT_FALSE(vle.RecordKeyActive);
    EXPECT_EQ(files.NameField(), "name");
    EXPECT_EQ(Slurp(closed), "RIFF the closed dictation");
}

// A drive letter this machine does not have ("" when every one is taken).
std::string MissingDrive() {
    DWORD drives = GetLogicalDrives();
    for (char d = 'Z'; d >= 'D'; --d)
        if (!(drives & (1u << (d - 'A')))) return std::string(1, d) + ":\\Diktate";
    return "";
}

// A dictation folder that cannot take a dictation is named at once, when the
// record key is pressed: no name is taken, the kernel is given no file, and
// nothing is left half made.
TEST_F(DictationTest, AnUnusableDictationFolderIsSaidAtOnceAndNothingIsMade) {
    const std::string file = dir + "\\a file.txt";
    Touch(file, "not a folder");
    IKeypadHost host;
    vleKeypad keypad(host);
    for (const std::string& folder :
         {dir + "\\no such folder", std::string("\\\\nowhere\\share\\dict"), MissingDrive(), file}) {
        if (folder.empty()) continue;
        WriteKey(ini::NetworkDrive, folder);
        WriteKey(ini::Counter, "7");
        OpenSoundFile("");
        files.SetNameField("name");
        kernel.ClearLog();
        files.errors.clear();
        keypad.btnAud_Click(pad::Record);
        ASSERT_EQ(files.errors.size(), 1u) << folder;
        EXPECT_NE(files.errors[0].find("\"" + folder + "\" cannot be reached"), std::string::npos) << files.errors[0];
        EXPECT_EQ(BackupPathSent(), "") << folder;
        EXPECT_EQ(kernel.Commands().find("259"), std::string::npos) << kernel.Commands();
        EXPECT_EQ(vle.CurrentSoundFile, "") << folder;
        EXPECT_FALSE(vle.RecordKeyActive);
        EXPECT_EQ(ReadKey(ini::Counter), "7") << folder;
        // The same for every other way to a new dictation.
        files.errors.clear();
        OpenSoundFile("new");
        ASSERT_EQ(files.errors.size(), 1u) << folder;
        EXPECT_EQ(vle.CurrentSoundFile, "") << folder;
        EXPECT_EQ(BackupPathSent(), "") << folder;
        EXPECT_FALSE(FolderExists(folder)) << folder;
    }
    EXPECT_EQ(Slurp(file), "not a folder");
    EXPECT_EQ(DictationFolderProblem(file, true).rfind("Der Ordner \"" + file + "\" ist nicht erreichbar.", 0), 0u);
    EXPECT_EQ(DictationFolderProblem(dir, false), "");
}

TEST_F(DictationTest, ShowFileInfoTexts) {
    vle.RecordFlag = true;
    ShowFileInfo("");
    EXPECT_EQ(files.NameField(), IsGerman() ? "laden . . ." : "loading . . .");
    Touch(dir + "\\Notiz.WAV");
    ShowFileInfo(dir + "\\Notiz.WAV");
    EXPECT_EQ(files.NameField(), "Notiz");
}

}  // namespace
