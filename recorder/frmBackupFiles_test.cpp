#include "recorder/frmBackupFiles.h"

#include "recorder/ApiSupport.h"
#include "recorder/modIni.h"
#include "recorder/modText.h"
#include "recorder/testing/ProgramWindows.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/vleDictation.h"
#include "recorder/vleTransport.h"
#include "recorder/vleTimers.h"
#include "recorder/vleWindow.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <gtest/gtest.h>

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
// folder's change reports: it is told nothing, and shows each change.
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

}  // namespace
