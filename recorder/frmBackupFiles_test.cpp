#include "recorder/frmBackupFiles.h"

#include "recorder/ApiSupport.h"
#include "recorder/modIni.h"
#include "recorder/modText.h"
#include "recorder/testing/ProgramWindows.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/testing/TestDrive.h"
#include "recorder/vleDictation.h"
#include "recorder/vleTransport.h"
#include "recorder/vleTimers.h"
#include "recorder/vleWindow.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <dbt.h>

#include <memory>

namespace {

using namespace vlpc;
using vl::test::Exists;
using vl::test::WriteText;

struct Question {
    std::string text, title;
};

class ClipListWindowTest : public vltest::RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        MouseTracking = false;  // the tests leave the pointer alone
        dir = folder + "\\clips";
        CreateDirectoryA(dir.c_str(), nullptr);
        EmptyFolder();  // a run that was cut short leaves its files
        WriteKey(ini::NetworkDrive, dir + "\\");
        DictationClips().Reload(dir);  // the recorder's kept list starts from the emptied folder
        form = std::make_unique<frmBackupFiles>(GetModuleHandleA(nullptr), nullptr);
        form->Ask = [this](const std::string& text, const std::string& title, UINT) {
            asked.push_back({text, title});
            return answer;
        };
    }
    void TearDown() override {
        form.reset();
        DictationClips().IgnoreReports(false);
        SetCurrentDirectoryA(folder.c_str());
        EmptyFolder();
        MouseTracking = true;
        LanguageFlag = kLangEnglish;
        RecorderTest::TearDown();
    }
    void EmptyFolder() {
        vltest::ClearFolder(dir);
    }
    // A file of size bytes written minutesAgo minutes ago, made as the
    // recorder makes its dictations (it tells its kept list).
    std::string Make(const std::string& name, size_t size, int minutesAgo = 0) {
        std::string path = dir + "\\" + name;
        WriteText(path, std::string(size, 'x'));
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
        t.QuadPart -= static_cast<ULONGLONG>(minutesAgo) * 60 * 10000000;
        FILETIME when{t.LowPart, t.HighPart};
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        SetFileTime(h, nullptr, nullptr, &when);
        CloseHandle(h);
        NoteClipChange(path);
        return path;
    }
    // The main window loaded (without its start command); null when it failed.
    std::unique_ptr<vleWindow> MainWindow() {
        auto window = std::make_unique<vleWindow>();
        if (!window->Create(GetModuleHandleA(nullptr)) ||
            window->Form_Load({false, false, false, false}) != StartAction::Continue)
            return nullptr;
        OneShot.SetEnabled(false);
        return window;
    }
    // A file another program writes: the recorder is told nothing.
    void Drop(const std::string& path, size_t size) { WriteText(path, std::string(size, 'x')); }
    // "next" pressed until it opens path; false when it never does.
    bool NextReaches(vleWindow& window, const std::string& path) {
        return vltest::WaitFor(
            [&] {
                window.cmdNEXT_Click();
                return EqualsNoCase(vle.CurrentSoundFile, path);
            },
            10000);
    }
    void Click(int id) { SendMessageA(form->Control(id), BM_CLICK, 0, 0); }
    void Select(int index) { SendMessageA(form->Control(clipctl::lstBackup), LB_SETCURSEL, index, 0); }

    std::string dir;
    std::unique_ptr<frmBackupFiles> form;
    std::vector<Question> asked;
    int answer = IDYES;
};

std::string Text(HWND w) {
    char buf[512] = {};
    GetWindowTextA(w, buf, sizeof buf);
    return buf;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(ClipListWindowTest, ListsTheFolderOldestFirstAndSelectsTheNewest) {
    EXPECT_FALSE(form->InitForm());
    EXPECT_TRUE(form->Entries().empty());

    Make("VLPC002.wav", 2320 * 65, 5);
    Make("VLPC001.wav", 2320 * 2, 30);
    Make("leer.wav", 0, 1);
    Make("VLPC001.bmp", 10, 1);
    Make("notiz.txt", 10, 1);
    ASSERT_TRUE(form->InitForm());

    std::vector<std::string> entries = form->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(EndsWith(entries[0], " (0:02) VLPC001.wav")) << entries[0];
    EXPECT_TRUE(EndsWith(entries[1], " (1:05) VLPC002.wav")) << entries[1];
    EXPECT_EQ(form->SelectedIndex(), 1);
    EXPECT_EQ(form->GetMRU(), dir + "\\VLPC002.wav");
    EXPECT_EQ(form->Handle(), nullptr);  // answered without making the window

    // Shown, the window lists the same.
    form->Show();
    EXPECT_EQ(form->Entries(), entries);
    EXPECT_EQ(Text(form->Handle()), "Voxlets [" + dir + "]");
    EXPECT_EQ(form->SelectedIndex(), 1);
    EXPECT_EQ(form->GetMRU(), dir + "\\VLPC002.wav");
}

TEST_F(ClipListWindowTest, CaptionsAndTheAbbreviationBox) {
    LanguageFlag = kLangGerman;
    WriteKey(ini::BKZ, "MUE");
    form->Show();
    EXPECT_EQ(Text(form->Control(clipctl::cmdLoad)), "Load");
    EXPECT_EQ(Text(form->Control(clipctl::cmdDeleteAll)), "Delete all");
    EXPECT_EQ(Text(form->Control(clipctl::cmdClose)), "Cancel");
    HWND box = form->Control(clipctl::txtKuerzel);
    EXPECT_EQ(Text(box), "MUE");
    EXPECT_EQ(ReadKey(ini::BKZ), "MUE");  // showing it writes nothing
    SetWindowTextA(box, "AB");
    EXPECT_EQ(ReadKey(ini::BKZ), "AB");
    SetWindowTextA(box, "");
    EXPECT_EQ(ReadIni("VLE", "BKZ"), "VLPC");
    // A slash would make every numbered name invalid: the box refuses it.
    SetWindowTextA(box, "a/b");
    EXPECT_EQ(Text(box), "ab");
    EXPECT_EQ(ReadKey(ini::BKZ), "ab");
}

TEST_F(ClipListWindowTest, LoadOpensThePickedDictationAndCloses) {
    std::string first = Make("eins.wav", 4640, 10);
    Make("zwei.wav", 4640, 5);
    form->Show();
    ASSERT_TRUE(IsWindowVisible(form->Handle()));
    Select(0);
    Click(clipctl::cmdLoad);
    EXPECT_EQ(vle.CurrentSoundFile, first);
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
    EXPECT_TRUE(asked.empty());
}

TEST_F(ClipListWindowTest, WithoutSelectionNothingIsLoadedOrDeleted) {
    std::string clip = Make("eins.wav", 4640);
    LanguageFlag = kLangGerman;
    form->Show();
    Select(-1);
    Click(clipctl::cmdLoad);
    Click(clipctl::cmdDelete);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "Keine Datei ausgewählt");
    EXPECT_EQ(asked[0].title, "Backup-Datei laden");
    EXPECT_EQ(asked[1].title, "Backup-Datei löschen");
    EXPECT_TRUE(vle.CurrentSoundFile.empty());
    EXPECT_TRUE(Exists(clip));
}

TEST_F(ClipListWindowTest, DeleteOneRemovesExactlyThatClipWithItsSideFiles) {
    std::string a = Make("a.wav", 4640, 20), abmp = Make("a.bmp", 5, 20), aavi = Make("a.AVI", 5, 20);
    std::string b = Make("b.wav", 4640, 10), bbmp = Make("b.bmp", 5, 10);
    form->Show();
    Select(0);
    answer = IDNO;
    Click(clipctl::cmdDelete);
    EXPECT_TRUE(Exists(a));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Are you sure you want to delete this sound clip?");
    EXPECT_EQ(asked[0].title, "Delete Sound Clip");

    answer = IDYES;
    Click(clipctl::cmdDelete);
    for (const std::string& gone : {a, abmp, aavi}) EXPECT_FALSE(Exists(gone)) << gone;
    for (const std::string& kept : {b, bbmp}) EXPECT_TRUE(Exists(kept)) << kept;
    std::vector<std::string> entries = form->Entries();
    ASSERT_EQ(entries.size(), 1u);  // filled again
    EXPECT_TRUE(EndsWith(entries[0], "b.wav"));
}

TEST_F(ClipListWindowTest, TheOpenDictationIsNeverDeleted) {
    std::string a = Make("a.wav", 4640, 20), abmp = Make("a.bmp", 5, 20);
    std::string open = Make("b.wav", 4640, 10), openBmp = Make("b.bmp", 5, 10);
    std::string later = dir + "\\c.wav";
    vle.CurrentSoundFile = open;
    form->Show();
    Select(1);
    Click(clipctl::cmdDelete);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "This sound clip is open in the recorder and cannot be deleted here.");
    EXPECT_TRUE(Exists(open));

    Make("c.wav", 4640);  // arrives after the list was filled
    asked.clear();
    Click(clipctl::cmdDeleteAll);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Are you sure you want to delete all sound clips?");
    EXPECT_EQ(asked[0].title, "Delete Sound Clips");
    for (const std::string& gone : {a, abmp}) EXPECT_FALSE(Exists(gone)) << gone;
    for (const std::string& kept : {open, openBmp, later}) EXPECT_TRUE(Exists(kept)) << kept;
    EXPECT_EQ(form->Entries().size(), 2u);
}

TEST_F(ClipListWindowTest, DeleteAllAnsweredNoKeepsEverything) {
    LanguageFlag = kLangGerman;
    std::string a = Make("a.wav", 4640);
    form->Show();
    answer = IDNO;
    Click(clipctl::cmdDeleteAll);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, "Sind Sie sicher, dass Sie alle Voxlets löschen wollen?");
    EXPECT_EQ(asked[0].title, "Voxlets löschen");
    EXPECT_TRUE(Exists(a));
}

// Escape in the modal window closes it and gives the owner back its input.
TEST_F(ClipListWindowTest, EscapeEndsTheModalWindow) {
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    form = std::make_unique<frmBackupFiles>(GetModuleHandleA(nullptr), owner);
    Make("a.wav", 4640);
    form->Show();
    ASSERT_TRUE(form->InitForm());
    PostMessageA(form->Control(clipctl::lstBackup), WM_KEYDOWN, VK_ESCAPE, 0);
    form->ShowModal();
    EXPECT_FALSE(IsWindowVisible(form->Handle()));
    EXPECT_TRUE(IsWindowEnabled(owner));
    form.reset();
    DestroyWindow(owner);
}

frmBackupFiles* g_list = nullptr;

void CALLBACK PressEscapeOnTheList(HWND, UINT, UINT_PTR, DWORD) {
    if (g_list->Handle() && IsWindowVisible(g_list->Handle()))
        PostMessageA(g_list->Control(clipctl::lstBackup), WM_KEYDOWN, VK_ESCAPE, 0);
}

// The main window pages through the list with "next", and the record
// number's double click opens it modally; the dictation set aside for it
// comes back when nothing is picked.
TEST_F(ClipListWindowTest, TheMainWindowPagesAndOpensTheList) {
    form.reset();
    std::string a = Make("a.wav", 4640, 20), b = Make("b.wav", 4640, 10);
    std::unique_ptr<vleWindow> window = MainWindow();
    ASSERT_TRUE(window);
    ASSERT_EQ(Seams().clips, window->ClipList());

    window->cmdNEXT_Click();
    EXPECT_EQ(vle.CurrentSoundFile, a);
    window->cmdNEXT_Click();
    EXPECT_EQ(vle.CurrentSoundFile, b);
    window->cmdNEXT_Click();
    EXPECT_EQ(vle.CurrentSoundFile, a);

    window->ShowRecNum();
    EXPECT_EQ(Text(window->Control(ctl::lblRecNum)), "VLPC-1/2 ");
    // The user presses Escape once the list shows.
    g_list = window->ClipList();
    UINT_PTR timer = SetTimer(nullptr, 0, 100, PressEscapeOnTheList);
    window->lblRecNum_DblClick();
    KillTimer(nullptr, timer);
    EXPECT_EQ(vle.CurrentSoundFile, a);
    EXPECT_TRUE(IsWindowEnabled(window->Handle()));
    EXPECT_EQ(window->ClipList()->Handle(), nullptr);  // unloaded again
    window.reset();
}

// Another program's files reach the recorder's kept list through the
// folder's change reports: it is told nothing, and shows each change without
// reading the whole folder again.
TEST_F(ClipListWindowTest, FilesOtherProgramsDropRenameOrDeleteShowUp) {
    auto names = [&] {
        std::vector<std::string> n;
        for (const ClipFile& f : DictationClips().Files(dir)) n.push_back(f.name);
        return n;
    };
    // The reports come in on their own time: each change is waited for.
    auto shows = [&](const std::vector<std::string>& want) {
        return vltest::WaitFor([&] { return names() == want; }, 10000);
    };
    ASSERT_TRUE(names().empty());
    const size_t readings = DictationClips().WholeReadings();
    WriteText(dir + "\\dropped.wav", std::string(4640, 'x'));
    EXPECT_TRUE(shows({"dropped.wav"}));
    WriteText(dir + "\\notes.txt", "x");
    WriteText(dir + "\\empty.wav", "");
    Sleep(20);  // a later write time
    WriteText(dir + "\\second.wav", std::string(2320, 'x'));
    EXPECT_TRUE(shows({"dropped.wav", "second.wav"}));
    ASSERT_TRUE(MoveFileA((dir + "\\dropped.wav").c_str(), (dir + "\\Moved.WAV").c_str()));
    EXPECT_TRUE(shows({"Moved.WAV", "second.wav"}));
    // A dictation written again is the newest.
    Sleep(20);
    WriteText(dir + "\\Moved.WAV", std::string(6960, 'y'));
    EXPECT_TRUE(shows({"second.wav", "Moved.WAV"}));
    ASSERT_TRUE(DeleteFileA((dir + "\\second.wav").c_str()));
    EXPECT_TRUE(shows({"Moved.WAV"}));
    EXPECT_EQ(DictationClips().WholeReadings(), readings) << "the folder was read whole, not its reports taken";

    // The unshown list and the shown window answer from it.
    ASSERT_TRUE(form->InitForm());
    EXPECT_EQ(form->GetMRU(), dir + "\\Moved.WAV");
    std::vector<std::string> entries = form->Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(EndsWith(entries[0], " (0:03) Moved.WAV")) << entries[0];
    form->Show();
    EXPECT_EQ(form->Entries(), entries);
}

// What the recorder itself makes, writes or deletes counts at once: the
// dictation the kernel wrote is the newest, a deleted one is passed over.
TEST_F(ClipListWindowTest, TheRecordersOwnDictationsCountAtOnce) {
    form.reset();
    std::string a = Make("a.wav", 4640, 20), b = Make("b.wav", 4640, 10);
    std::unique_ptr<vleWindow> window = MainWindow();
    ASSERT_TRUE(window);
    IClipList& clips = *window->ClipList();
    // Only the recorder's own word can bring its files: the folder's reports are kept out.
    DictationClips().IgnoreReports(true);

    OpenSoundFile("new");
    const std::string made = vle.CurrentSoundFile;
    ASSERT_EQ(FolderOf(made), dir);
    WriteText(made, std::string(4640, 'x'));  // as the kernel writes the recording
    SendAudioCommand("pause");
    ASSERT_TRUE(clips.InitForm());
    EXPECT_EQ(clips.Entries().size(), 3u);
    EXPECT_EQ(clips.GetMRU(), made);

    window->cmdNEXT_Click();  // after the newest comes the first
    EXPECT_EQ(vle.CurrentSoundFile, a);
    CloseDictation(true);
    window->cmdNEXT_Click();
    EXPECT_EQ(vle.CurrentSoundFile, b);
    ASSERT_TRUE(clips.InitForm());
    EXPECT_EQ(clips.Entries().size(), 2u);
    window->cmdNEXT_Click();
    EXPECT_EQ(vle.CurrentSoundFile, made);
    window.reset();
}

// Showing the list is the user's look at the folder: it is read afresh, so a
// share that reports nothing of other machines' changes still shows them.
TEST_F(ClipListWindowTest, ShowingTheListReadsTheFolderAfresh) {
    Make("a.wav", 4640, 10);
    DictationClips().IgnoreReports(true);  // the share
    ASSERT_TRUE(form->InitForm());
    Drop(dir + "\\b.wav", 2320);
    ASSERT_TRUE(form->InitForm());
    EXPECT_EQ(form->Entries().size(), 1u);  // the kept list never heard of it
    form->Show();
    std::vector<std::string> entries = form->Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(EndsWith(entries[1], " (0:01) b.wav")) << entries[1];
    EXPECT_EQ(form->GetMRU(), dir + "\\b.wav");
}

// The dictation folder renamed away under the running recorder and a new
// one made in its place (a sync tool swapping folders): "next" reaches the
// new folder's dictation, and the new folder's changes come as reports.
TEST_F(ClipListWindowTest, AFolderSwappedUnderTheRecorderIsFollowed) {
    form.reset();
    const std::string away = dir + " away";
    vltest::ClearFolder(away);
    RemoveDirectoryA(away.c_str());
    Make("a.wav", 4640, 20);
    Make("b.wav", 4640, 10);
    std::unique_ptr<vleWindow> window = MainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(NextReaches(*window, dir + "\\a.wav"));
    CloseDictation(false);

    ASSERT_TRUE(MoveFileA(dir.c_str(), away.c_str()));
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    Drop(dir + "\\c.wav", 4640);
    EXPECT_TRUE(NextReaches(*window, dir + "\\c.wav"));
    std::vector<std::string> names;
    for (const ClipFile& f : DictationClips().Files(dir)) names.push_back(f.name);
    EXPECT_EQ(names, std::vector<std::string>{"c.wav"});

    // Watched now is the new folder.
    const size_t readings = DictationClips().WholeReadings();
    Drop(dir + "\\d.wav", 4640);
    EXPECT_TRUE(NextReaches(*window, dir + "\\d.wav"));
    EXPECT_EQ(DictationClips().WholeReadings(), readings);
    CloseDictation(false);
    window.reset();
    vltest::ClearFolder(away);
    RemoveDirectoryA(away.c_str());
}

// The dictation folder renamed away with nothing in its place: the list
// shows none of the moved folder's dictations and no handle holds that
// folder; the folder made again is read, and watched.
TEST_F(ClipListWindowTest, AFolderRenamedAwayIsEmptyUntilMadeAgain) {
    form.reset();
    const std::string away = dir + " away";
    vltest::ClearFolder(away);
    RemoveDirectoryA(away.c_str());
    Make("a.wav", 4640, 20);
    std::unique_ptr<vleWindow> window = MainWindow();
    ASSERT_TRUE(window);
    IClipList& clips = *window->ClipList();
    ASSERT_TRUE(NextReaches(*window, dir + "\\a.wav"));
    CloseDictation(false);

    ASSERT_TRUE(MoveFileA(dir.c_str(), away.c_str()));
    EXPECT_FALSE(clips.HasClips());
    EXPECT_TRUE(DictationClips().Files(dir).empty());
    EXPECT_EQ(DictationClips().WatchHandle(), INVALID_HANDLE_VALUE);
    // Nothing holds the moved folder: it can be opened alone.
    HANDLE moved = CreateFileA(away.c_str(), FILE_LIST_DIRECTORY, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(moved, INVALID_HANDLE_VALUE);
    if (moved != INVALID_HANDLE_VALUE) CloseHandle(moved);

    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    Drop(dir + "\\b.wav", 4640);
    EXPECT_TRUE(NextReaches(*window, dir + "\\b.wav"));
    // Watched again: what changes now comes as a report.
    const size_t readings = DictationClips().WholeReadings();
    Drop(dir + "\\c.wav", 4640);
    EXPECT_TRUE(NextReaches(*window, dir + "\\c.wav"));
    EXPECT_EQ(DictationClips().WholeReadings(), readings);
    CloseDictation(false);
    window.reset();
    vltest::ClearFolder(away);
    RemoveDirectoryA(away.c_str());
}

// A drive's root as the dictation folder ("K:\\") is the root, also while the
// program's current folder is a folder of that drive: another program's
// changes in the root reach "next".
TEST_F(ClipListWindowTest, ADriveRootStaysTheRootWhateverTheCurrentFolder) {
    form.reset();
    const std::string stick = folder + "\\stick";
    CreateDirectoryA(stick.c_str(), nullptr);
    CreateDirectoryA((stick + "\\prog").c_str(), nullptr);
    vltest::ClearFolder(stick);
    vltest::TestDrive drive(stick);
    const std::string root = drive.Root();
    ASSERT_FALSE(root.empty()) << "no drive letter for " << stick;
    const std::string kept = root.substr(0, 2);  // the folder as the recorder keeps it: "K:"
    Drop(root + "a.wav", 4640);
    Drop(root + "b.wav", 4640);
    ASSERT_TRUE(SetCurrentDirectoryA((root + "prog").c_str()));
    WriteKey(ini::NetworkDrive, root);
    std::unique_ptr<vleWindow> window = MainWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(NextReaches(*window, kept + "\\a.wav"));

    ASSERT_TRUE(DeleteFileA((root + "b.wav").c_str()));
    Drop(root + "c.wav", 4640);
    EXPECT_TRUE(NextReaches(*window, kept + "\\c.wav"));
    std::vector<std::string> names;
    for (const ClipFile& f : DictationClips().Files(kept)) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "c.wav"}));
    CloseDictation(false);
    window.reset();
    SetCurrentDirectoryA(folder.c_str());
    DictationClips().Close();
    vltest::ClearFolder(stick);
}

// Asked before a removable drive is taken away, the recorder lets the
// dictation folder go: no handle of the watch holds it, and the list is read
// whole at each question. When the removal failed, or a volume arrived, it is
// watched again. (Wine never asks: the test asks as the system would.)
TEST_F(ClipListWindowTest, ADriveToBeTakenAwayIsLetGoAndWatchedAgainWhenBack) {
    form.reset();
    Make("a.wav", 4640, 30);
    std::unique_ptr<vleWindow> window = MainWindow();
    ASSERT_TRUE(window);
    IClipList& clips = *window->ClipList();
    // Whether a handle holds the folder: it cannot be opened alone then.
    auto held = [&] {
        HANDLE h = CreateFileA(dir.c_str(), FILE_LIST_DIRECTORY, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr);
        if (h == INVALID_HANDLE_VALUE) return true;
        CloseHandle(h);
        return false;
    };
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    struct Back {
        const char* how;
        WPARAM event;
        bool onHandle;
    } backs[] = {
        {"the removal failed", DBT_DEVICEQUERYREMOVEFAILED, true},
        {"a volume arrived", DBT_DEVICEARRIVAL, false},
    };
    for (const Back& back : backs) {
        ASSERT_TRUE(clips.HasClips()) << back.how;
        ASSERT_TRUE(held()) << back.how;
        DEV_BROADCAST_HANDLE watch{};
        watch.dbch_size = sizeof watch;
        watch.dbch_devicetype = DBT_DEVTYP_HANDLE;
        watch.dbch_handle = DictationClips().WatchHandle();
        EXPECT_TRUE(SendMessageA(window->Handle(), WM_DEVICECHANGE, DBT_DEVICEQUERYREMOVE,
                                 reinterpret_cast<LPARAM>(&watch)));
        EXPECT_FALSE(held()) << back.how;

        // Meanwhile the list follows the folder, holding nothing.
        const std::string dropped = dir + "\\" + back.how + ".wav";
        Drop(dropped, 4640);
        ASSERT_TRUE(clips.InitForm());
        EXPECT_EQ(clips.GetMRU(), dropped);
        EXPECT_FALSE(held()) << back.how;

        SendMessageA(window->Handle(), WM_DEVICECHANGE, back.event,
                     back.onHandle ? reinterpret_cast<LPARAM>(&watch) : reinterpret_cast<LPARAM>(&volume));
        ASSERT_TRUE(clips.HasClips());
        EXPECT_TRUE(held()) << back.how;
        // Watched again: the reports bring what changes.
        const size_t readings = DictationClips().WholeReadings();
        ASSERT_TRUE(DeleteFileA(dropped.c_str()));
        EXPECT_TRUE(vltest::WaitFor(
            [&] { return clips.InitForm() && clips.GetMRU() == dir + "\\a.wav"; }, 10000))
            << back.how;
        EXPECT_EQ(DictationClips().WholeReadings(), readings) << back.how;
    }
    window.reset();
}

}  // namespace
