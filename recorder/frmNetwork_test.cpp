/*
 * Checks the folder dialog's pure rules against literal paths and a small folder tree, then drives
 * the dialog itself through a fixture that supplies fake drives, an INI settings store and
 * callbacks that count messages, acceptances and closings. Each dialog test writes the
 * NetworkDrive key and may open a dictation in the stored folder. It then loads the dialog, points
 * it at a folder or presses a button through WM_COMMAND, and checks the key, the open sound file,
 * the callbacks and whether the window still exists. The refusal tests use a store that rejects
 * every write, and a full test disk, to show that a failed save leaves the key, the settings file
 * and the dictation as they were.
 */
#include "recorder/frmNetwork.h"

#include "recorder/ApiSupport.h"
#include "recorder/SettingsStore.h"
#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/modText.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/vleDictation.h"
#include "recorder/vleValues.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/SettingsFile.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

namespace {

using namespace vlpc;

TEST(FolderDialogRules, DriveRootAndEntry) {
    // Each stored folder and the root it must yield. "C:" has no backslash, so its root is empty.
    // For a UNC path the first backslash is its first character, so the root is a single
    // backslash.
    struct {
        const char* folder;
        const char* root;
    } roots[] = {{"D:\\Diktate\\2026", "D:\\"}, {"C:\\", "C:\\"}, {"C:", ""}, {"", ""},
                 {"\\\\server\\share\\dict", "\\"}};
    for (auto& c : roots) EXPECT_EQ(DriveRootOfFolder(c.folder), c.root) << c.folder;
    // The match is on exact text: a lowercase drive letter misses, and neither an empty root nor
    // the single-backslash root of a UNC folder matches any entry, so such a stored folder selects
    // no drive.
    std::vector<std::string> list{"C:\\", "D:\\", "N:\\"};
    EXPECT_EQ(DriveEntryIndex(list, "D:\\"), 1);
    EXPECT_EQ(DriveEntryIndex(list, "d:\\"), -1);  // exact text
    EXPECT_EQ(DriveEntryIndex(list, ""), -1);
    EXPECT_EQ(DriveEntryIndex(list, "\\"), -1);
}

TEST(FolderDialogRules, FolderListShowsAncestorsAndSortedSubfolders) {
    // Creation results are ignored, so a tree left by an earlier run is reused. The file and the
    // grandchild "deep" must not appear among the children; only direct subfolders are listed.
    std::string base = vltest::CurrentFolder() + "\\tree";
    for (const char* sub : {"", "\\b", "\\A", "\\c", "\\b\\deep"}) CreateDirectoryA((base + sub).c_str(), nullptr);
    HANDLE f = CreateFileA((base + "\\file.wav").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(f);
    FolderListing l = ListFolder(base + "\\");
    ASSERT_FALSE(l.ancestors.empty());
    // The trailing backslash passed in is dropped: the last ancestor equals base without it.
    EXPECT_EQ(l.ancestors.back(), base);
    // This assumes the current folder lies on a lettered drive, so its first three characters are
    // a root such as "D:\".
    EXPECT_EQ(l.ancestors.front(), base.substr(0, 3));  // the drive root
    EXPECT_EQ(l.children, (std::vector<std::string>{base + "\\A", base + "\\b", base + "\\c"}));

    // A UNC folder starts at its share.
    FolderListing unc = ListFolder("\\\\server\\share\\dict\\2026");
    // Only the ancestors are compared, so no real server has to answer.
    EXPECT_EQ(unc.ancestors, (std::vector<std::string>{"\\\\server\\share", "\\\\server\\share\\dict",
                                                       "\\\\server\\share\\dict\\2026"}));
    // A server name without a share gives no ancestors at all, since the chain starts at the
    // share.
    EXPECT_TRUE(ListFolder("\\\\server").ancestors.empty());
    // A drive root is its own single ancestor.
    EXPECT_EQ(ListFolder("C:\\").ancestors, std::vector<std::string>{"C:\\"});
}

class FolderDialogTest : public vltest::RecorderTest {
protected:
    // The language is forced to English so captions can be compared with English text. "stored" is
    // the folder the key points at, "other" is the target of a change, and "drive" is the root of
    // the fixture's own folder.
    void SetUp() override {
        RecorderTest::SetUp();
        LanguageFlag = kLangEnglish;
        stored = folder + "\\dictations";
        CreateDirectoryA(stored.c_str(), nullptr);
        other = folder + "\\other";
        CreateDirectoryA(other.c_str(), nullptr);
        drive = folder.substr(0, 3);
    }
    void TearDown() override {
        // The dialog is destroyed before "other" is removed, and the language flag is reset
        // because one test switches it to German.
        dialog.reset();
        RemoveDirectoryA(other.c_str());
        LanguageFlag = kLangEnglish;
        RecorderTest::TearDown();
    }
    // The machine: fixed drives C and the test's own drive, network drive N.
    void Open() {
        // The run callback is left unset, and every test expects OK's effects to be visible as
        // soon as Press returns.
        frmNetwork::Callbacks cb;
        cb.message = [this](const std::string& t) { messages.push_back(t); };
        cb.accepted = [this] { ++accepted; };
        cb.closed = [this] { ++closed; };
        dialog = std::make_unique<frmNetwork>(GetModuleHandleA(nullptr), nullptr, store, cb);
        std::string own = drive;
        dialog->drives = [own](UINT type) {
            // When the fixture's folder is on C, only C is listed, so the stored folder's drive is
            // also the first entry; otherwise there are two fixed entries.
            if (type == DRIVE_FIXED) return own == "C:\\" ? std::vector<std::string>{"C:\\"} : std::vector<std::string>{"C:\\", own};
            if (type == DRIVE_REMOTE) return std::vector<std::string>{"N:\\"};
            return std::vector<std::string>{};
        };
        ASSERT_TRUE(dialog->Load());
    }
    // SendMessage delivers the click synchronously, the same way a button would notify its parent.
    void Press(int id) { SendMessageA(dialog->Handle(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    std::string Text(int id) {
        char buf[256] = {};
        // Captions longer than 255 characters would be cut; the texts compared here are short.
        GetWindowTextA(GetDlgItem(dialog->Handle(), id), buf, sizeof buf);
        return buf;
    }
    // Only makes a dictation look open in the stored folder; the sound file itself is not created
    // here.
    void OpenDictation() {
        kernel.SetFile(1, 3, 1, 22050);
        vle.CurrentSoundFile = stored + "\\open.wav";
    }

    IniSettingsStore store;
    std::unique_ptr<frmNetwork> dialog;
    std::vector<std::string> messages;
    int accepted = 0, closed = 0;
    std::string stored, other, drive;
};

// Fixed drives must come before network drives, and the selected entry must be the stored folder's
// drive, not the first one.
TEST_F(FolderDialogTest, TheStoredFolderIsSelectedOnItsDrive) {
    WriteKey(ini::NetworkDrive, stored);
    Open();
    std::vector<std::string> entries = dialog->DriveEntries();
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.front(), "C:\\");
    EXPECT_EQ(entries.back(), "N:\\");  // network drives after the fixed ones
    EXPECT_EQ(entries[static_cast<size_t>(dialog->SelectedDrive())], drive);
    EXPECT_EQ(dialog->FolderPath(), stored);
    EXPECT_EQ(Text(frmNetwork::kLabel), "Please choose your dictation folder:");
    EXPECT_EQ(Text(frmNetwork::kCancel), "Cancel");
}

TEST_F(FolderDialogTest, NoStoredFolderLeavesTheFirstFixedDrive) {
    // "C:" has no root and the Z folder's drive is not in the list; both fall back to entry 0 and
    // its root. The dialog is reset before the next round so each Open loads afresh with the
    // German flag.
    for (const char* value : {"C:", "Z:\\no\\such\\folder"}) {
        WriteKey(ini::NetworkDrive, value);
        LanguageFlag = kLangGerman;
        Open();
        EXPECT_EQ(dialog->SelectedDrive(), 0) << value;
        EXPECT_EQ(dialog->FolderPath(), "C:\\") << value;
        EXPECT_EQ(Text(frmNetwork::kCancel), "Abbrechen");
        dialog.reset();
    }
}

// The whole path of OK: store the key, close the dictation, fire accepted and closed once each,
// drop the window, and have the next dictation path land in the new folder.
TEST_F(FolderDialogTest, OkStoresTheFolderAndTheNextDictationGoesThere) {
    WriteKey(ini::NetworkDrive, stored);
    OpenDictation();
    Open();
    ASSERT_TRUE(dialog->PointFolderListAt(other));
    Press(frmNetwork::kOK);
    EXPECT_EQ(ReadKey(ini::NetworkDrive), other);
    EXPECT_TRUE(vle.CurrentSoundFile.empty());  // closed, not deleted
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(dialog->Handle(), nullptr);
    std::string reason;
    std::string next = NewDictationPath(&reason);
    EXPECT_EQ(FolderOf(next), other) << reason;
}

// OK with the folder as it was: the folder stays, the dictation is closed
// all the same (not deleted), and the next one starts afresh.
TEST_F(FolderDialogTest, OkWithTheFolderUnchangedClosesTheDictation) {
    WriteKey(ini::NetworkDrive, stored);
    OpenDictation();
    const std::string open = vle.CurrentSoundFile;
    // Content written before OK is compared afterwards, to show the file was closed and not
    // rewritten or deleted.
    vl::test::WriteText(open, "RIFF dictation");
    Open();
    ASSERT_EQ(dialog->FolderPath(), stored);
    Press(frmNetwork::kOK);
    EXPECT_EQ(ReadKey(ini::NetworkDrive), stored);
    EXPECT_TRUE(vle.CurrentSoundFile.empty());
    EXPECT_EQ(vl::test::ReadText(open), "RIFF dictation");
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(dialog->Handle(), nullptr);
    DeleteFileA(open.c_str());
}

TEST_F(FolderDialogTest, OkOnADriveRootWritesItsBackslash) {
    Open();
    // Re-reading the selected drive, here entry 0, points the list at that drive's bare root.
    dialog->cboDrive_Change();
    ASSERT_EQ(dialog->FolderPath(), "C:\\");
    Press(frmNetwork::kOK);
    // The root keeps its backslash in the key, so "C:" is never written.
    EXPECT_EQ(ReadKey(ini::NetworkDrive), "C:\\");
}

TEST_F(FolderDialogTest, CancelChangesNothing) {
    WriteKey(ini::NetworkDrive, stored);
    OpenDictation();
    Open();
    dialog->PointFolderListAt(other);
    // Cancel only unloads: the key and the open file keep their values, and only closed fires.
    Press(frmNetwork::kCancel);
    EXPECT_EQ(ReadKey(ini::NetworkDrive), stored);
    EXPECT_EQ(vle.CurrentSoundFile, stored + "\\open.wav");
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(closed, 1);
}

TEST_F(FolderDialogTest, AFolderThatWentAwayIsRefusedAndTheOldOneStays) {
    WriteKey(ini::NetworkDrive, stored);
    OpenDictation();
    Open();
    ASSERT_TRUE(dialog->PointFolderListAt(other));
    // The folder disappears after it was chosen, so the check at OK time must catch it, not the
    // earlier pointing.
    RemoveDirectoryA(other.c_str());
    Press(frmNetwork::kOK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("cannot be reached"), std::string::npos);
    EXPECT_EQ(ReadKey(ini::NetworkDrive), stored);
    EXPECT_EQ(vle.CurrentSoundFile, stored + "\\open.wav");  // the dictation stays open
    EXPECT_TRUE(dialog->Visible() || dialog->Handle());       // the dialog stays for another choice

    // A folder typed into the drive box that does not exist is refused the same way.
    SetWindowTextA(GetDlgItem(dialog->Handle(), frmNetwork::kDrives), "\\\\nowhere\\share\\dict");
    // Losing focus on the drive box is what makes the typed text be taken as a folder; that check
    // has to refuse an unreachable UNC path with a second message.
    SendMessageA(dialog->Handle(), WM_COMMAND, MAKEWPARAM(frmNetwork::kDrives, CBN_KILLFOCUS), 0);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(ReadKey(ini::NetworkDrive), stored);
}

// A settings file that takes no writes (write-protected, say).
struct RefusingStore : ISettingsStore {
    IniSettingsStore file;
    bool Read(const std::string& key, std::string& value) override { return file.Read(key, value); }
    // Every write fails while reads still come from the INI file, so the refusal happens after the
    // folder itself has passed its checks.
    bool Write(const std::string&, const std::string*) override { return false; }
};

TEST_F(FolderDialogTest, AFolderThatCannotBeStoredLeavesTheDictationOpen) {
    WriteKey(ini::NetworkDrive, stored);
    OpenDictation();
    // Built by hand because the fixture's Open binds the INI store; no closed callback is set.
    RefusingStore refusing;
    frmNetwork::Callbacks cb;
    cb.message = [this](const std::string& t) { messages.push_back(t); };
    cb.accepted = [this] { ++accepted; };
    dialog = std::make_unique<frmNetwork>(GetModuleHandleA(nullptr), nullptr, refusing, cb);
    ASSERT_TRUE(dialog->Load());
    ASSERT_TRUE(dialog->PointFolderListAt(other));
    // With the log cleared, an empty command list afterwards shows nothing was sent to the sound
    // kernel, so the dictation was not closed.
    kernel.ClearLog();
    Press(frmNetwork::kOK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be saved"), std::string::npos) << messages[0];
    EXPECT_EQ(ReadKey(ini::NetworkDrive), stored);
    EXPECT_EQ(vle.CurrentSoundFile, stored + "\\open.wav");  // still open: nothing was closed
    EXPECT_EQ(kernel.Commands(), "");
    EXPECT_EQ(accepted, 0);
    EXPECT_NE(dialog->Handle(), nullptr);  // the dialog stays for another choice
}

// The settings file on a full disk, one block long, the device section last:
// OK says the folder could not be saved, as for a file that takes no writes,
// keeps the dictation open and the file as it was.
TEST_F(FolderDialogTest, AFolderThatAFullDiskCannotStoreLeavesTheFileAndTheDictation) {
    vl::test::TestDisk disk(vl::test::FreshFolder("full"), 64);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    // The settings file is moved onto the small test disk before it is filled, so the next write
    // cannot get space.
    SettingsFileName = disk.Folder() + "\\verolan.ini";
    const std::string before = vl::test::SettingsOfOneBlock("[VLE]\r\nNetworkDrive=" + stored + "\r\n");
    ASSERT_FALSE(before.empty());
    vl::test::WriteText(SettingsFileName, before);
    ASSERT_TRUE(disk.Fill());
    OpenDictation();
    Open();
    ASSERT_TRUE(dialog->PointFolderListAt(other));
    kernel.ClearLog();
    Press(frmNetwork::kOK);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("could not be saved"), std::string::npos) << messages[0];
    // The file must match byte for byte, so a failed save may not leave a truncated or partly
    // written file.
    EXPECT_EQ(vl::test::ReadText(SettingsFileName), before);
    EXPECT_EQ(ReadKey(ini::NetworkDrive), stored);
    EXPECT_EQ(vle.CurrentSoundFile, stored + "\\open.wav");  // still open: nothing was closed
    EXPECT_EQ(kernel.Commands(), "");
    EXPECT_EQ(accepted, 0);
    EXPECT_NE(dialog->Handle(), nullptr);  // the dialog stays for another choice
    // The dialog is released while the test disk still exists.
    dialog.reset();
}

}  // namespace
