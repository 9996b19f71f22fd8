#include "recorder/ClipList.h"

#include "recorder/modText.h"
#include "recorder/testing/TestFolder.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace vlpc;
using vl::test::Exists;
using vl::test::Here;
using vl::test::WriteText;

TEST(ClipList, OnlyWavFilesWithDataAreListed) {
    struct Case {
        const char* name;
        uint64_t size;
        bool directory, listed;
    } cases[] = {
        {"VLPC001.wav", 10, false, true},  {"Diktat.WAV", 1, false, true},   {"leer.wav", 0, false, false},
        {"clip.wave", 10, false, false},   {"clip.wav.bak", 10, false, false}, {"clip.bmp", 10, false, false},
        {"ordner.wav", 0, true, false},    {".wav", 10, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsListedClip(c.name, c.size, c.directory), c.listed) << c.name;
}

TEST(ClipList, EntryTextLengthAndPath) {
    struct Length {
        uint64_t size;
        const char* text;
    } lengths[] = {{0, "0:00"},           {1159, "0:00"},          {1160, "0:01"},         {2320, "0:01"},
                   {2320 * 59, "0:59"}, {2320 * 60, "1:00"},      {2320 * 125, "2:05"},   {2320 * 600, "10:00"}};
    for (const Length& l : lengths) EXPECT_EQ(ClipLengthText(l.size), l.text) << l.size;

    EXPECT_EQ(ClipEntryText("12.12.2026 20:07", 2320 * 65, "VLPC001.wav"), "12.12.2026 20:07 (1:05) VLPC001.wav");

    struct Path {
        const char* entry;
        const char* path;
    } paths[] = {
        {"12.12.2026 20:07 (1:05) VLPC001.wav", "C:\\d\\VLPC001.wav"},
        {"12/12/2026 8:07 PM (0:03) Brief (neu).wav  ", "C:\\d\\Brief (neu).wav"},
        {"kein Eintrag", "C:\\d\\"},
        {"", "C:\\d\\"},
    };
    for (const Path& p : paths) EXPECT_EQ(ClipEntryPath("C:\\d", p.entry), p.path) << p.entry;

    EXPECT_EQ(KuerzelValue(""), "VLPC");
    EXPECT_EQ(KuerzelValue("MUE"), "MUE");
    // Characters that would refuse every numbered name never reach the setting.
    struct { const char* typed; const char* kept; } abbreviations[] = {
        {"a/b", "ab"}, {"M\\U:E", "MUE"}, {"*?\"<>|", ""}, {"Dr. Müller", "Dr. Müller"}, {"A\tB", "AB"},
    };
    for (auto& a : abbreviations) EXPECT_EQ(KuerzelText(a.typed), a.kept) << a.typed;
}

TEST(ClipList, NextEntryAfterTheOpenDictation) {
    std::vector<std::string> list = {"d (0:01) a.wav", "d (0:01) b.wav", "d (0:01) c.wav"};
    struct Case {
        const char* open;
        int next;
    } cases[] = {{"", 0}, {"C:\\d\\a.wav", 1}, {"C:\\d\\B.WAV", 2}, {"C:\\d\\c.wav", 0}, {"C:\\d\\x.wav", 0}};
    std::vector<ClipFile> files = {{"a.wav", 1, {}}, {"b.wav", 1, {}}, {"c.wav", 1, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(NextClipIndex(list, c.open), c.next) << c.open;
        EXPECT_EQ(NextClipIndex(files, c.open), c.next) << c.open;
    }
    EXPECT_EQ(NextClipIndex(std::vector<std::string>{}, "C:\\d\\a.wav"), -1);
    EXPECT_EQ(NextClipIndex(std::vector<ClipFile>{}, "C:\\d\\a.wav"), -1);
}

TEST(ClipList, OldestFirstEqualTimesByName) {
    auto at = [](DWORD low) { return FILETIME{low, 1}; };
    std::vector<ClipFile> files = {{"c.wav", 1, at(30)}, {"B.wav", 1, at(10)}, {"a.wav", 1, at(10)}, {"d.wav", 1, at(5)}};
    SortClipFiles(files);
    std::vector<std::string> names;
    for (const ClipFile& f : files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"d.wav", "a.wav", "B.wav", "c.wav"}));
}

FILETIME At(DWORD low) { return FILETIME{low, 1}; }

// One file placed into a sorted list: the names it leaves, in order.
struct Placing {
    const char* name;
    const ClipFile* now;
    std::vector<std::string> order;
};

template <size_t N>
void ExpectPlaced(const std::vector<ClipFile>& start, const Placing (&cases)[N]) {
    for (const Placing& c : cases) {
        std::vector<ClipFile> files = start;
        PlaceClipFile(files, c.name, c.now);
        std::vector<std::string> names;
        for (const ClipFile& f : files) names.push_back(f.name);
        EXPECT_EQ(names, c.order) << c.name;
        std::vector<ClipFile> sorted = files;
        SortClipFiles(sorted);
        for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(sorted[i].name, files[i].name) << c.name;
    }
}

// One file's present state is put at its place; its old entry goes whatever
// the case of its name, and it stays out when it is gone or no clip.
TEST(ClipList, PlacingOneFileKeepsTheOrder) {
    const std::vector<ClipFile> start = {{"a.wav", 1, At(10)}, {"b.wav", 1, At(20)}, {"c.wav", 1, At(30)}};
    const ClipFile newest{"A.WAV", 5, At(40)}, between{"d.wav", 1, At(25)}, sameTime{"bb.wav", 1, At(20)};
    const Placing cases[] = {
        {"A.wav", &newest, {"b.wav", "c.wav", "A.WAV"}},  // written again: the newest
        {"d.wav", &between, {"a.wav", "b.wav", "d.wav", "c.wav"}},
        {"bb.wav", &sameTime, {"a.wav", "b.wav", "bb.wav", "c.wav"}},
        {"B.WAV", nullptr, {"a.wav", "c.wav"}},  // gone
        {"x.wav", nullptr, {"a.wav", "b.wav", "c.wav"}},
    };
    ExpectPlaced(start, cases);
}

// A file with a long name has a short (8.3) one too, and the system may
// report a change by either: the one entry of the file, kept by its long
// name, changes.
TEST(ClipList, AReportByTheShortNameChangesTheFilesOneEntry) {
    const std::vector<ClipFile> start = {{"a.wav", 1, At(10)}, {"Langer Name.wav", 1, At(20), "", "LANGER~1.WAV"}};
    const ClipFile written{"Langer Name.wav", 5, At(40), "", "LANGER~1.WAV"};
    const ClipFile added{"Noch ein Name.wav", 1, At(30), "", "NOCHEI~1.WAV"};
    const Placing cases[] = {
        {"LANGER~1.WAV", &written, {"a.wav", "Langer Name.wav"}},
        {"langer~1.wav", nullptr, {"a.wav"}},  // deleted
        {"NOCHEI~1.WAV", &added, {"a.wav", "Langer Name.wav", "Noch ein Name.wav"}},
        {"Langer Name.wav", &written, {"a.wav", "Langer Name.wav"}},
    };
    ExpectPlaced(start, cases);
}

// What the watch may open: a folder, and a bare drive as its root; never a
// device, whatever its folder, case or extension.
TEST(ClipList, TheWatchOpensFoldersNeverDevices) {
    EXPECT_EQ(WatchedFolderPath("D:"), "D:\\");
    EXPECT_EQ(WatchedFolderPath("D:\\Diktate"), "D:\\Diktate");
    EXPECT_EQ(WatchedFolderPath("\\\\srv\\share"), "\\\\srv\\share");
    EXPECT_EQ(WatchedFolderPath("dict"), "dict");
    struct Case {
        const char* path;
        bool device;
    } cases[] = {
        {"NUL", true},        {"nul", true},          {"COM1", true},           {"C:\\Diktate\\LPT3", true},
        {"con.txt", true},    {"AUX ", true},         {"COM9:", true},          {"\\\\.\\COM1", true},
        {"CONOUT$", true},    {"COM10", false},       {"COM0", false},          {"Nullen", false},
        {"C:\\NUL\\x", false}, {"C:\\Diktate", false}, {"D:", false},          {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsDeviceName(c.path), c.device) << c.path;
}

// A folder setting that names a file or a device: nothing is opened on it to
// watch it (nothing waits for a watch that never began), and the list is
// read at each question.
TEST(ClipList, AFileOrADeviceAsTheFolderIsReadAtEachQuestion) {
    const std::string file = Here("not a folder.wav");
    WriteText(file, "x");
    for (const std::string& folder : {file, std::string("NUL"), std::string("COM1"), Here("NUL")}) {
        ClipFolder clips;
        for (int question = 1; question <= 2; ++question) {
            EXPECT_TRUE(clips.Files(folder).empty()) << folder;
            EXPECT_EQ(clips.WatchHandle(), INVALID_HANDLE_VALUE) << folder;
            EXPECT_EQ(clips.WholeReadings(), static_cast<size_t>(question)) << folder;
        }
    }
    DeleteFileA(file.c_str());
}

// A real folder whose file has a short name: the recorder's word on it by
// that name (as a report may give it) changes the one entry, kept by the
// long name, before any report is taken; the reports agree afterwards.
TEST(ClipList, TheFolderKeepsAFileByItsLongNameWhateverNameItIsToldBy) {
    const std::string dir = Here("shortnames");
    CreateDirectoryA(dir.c_str(), nullptr);
    vltest::ClearFolder(dir);
    ClipFolder clips;
    ASSERT_TRUE(clips.Files(dir).empty());
    const std::string file = dir + "\\Ein langer Name.wav";
    WriteText(file, std::string(2320, 'x'));
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(file.c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    ASSERT_NE(fd.cAlternateFileName[0], '\0') << "no short name";
    const std::string shortPath = dir + "\\" + fd.cAlternateFileName;
    auto kept = [&] {
        std::vector<std::string> n;
        for (const ClipFile& f : clips.Kept()) n.push_back(f.name + " " + std::to_string(f.size));
        return n;
    };
    clips.Changed(shortPath);  // made
    EXPECT_EQ(kept(), std::vector<std::string>{"Ein langer Name.wav 2320"});
    WriteText(file, std::string(4640, 'x'));
    clips.Changed(shortPath);  // written again
    EXPECT_EQ(kept(), std::vector<std::string>{"Ein langer Name.wav 4640"});
    ASSERT_TRUE(DeleteFileA(file.c_str()));
    clips.Changed(LowerCase(shortPath));  // deleted
    EXPECT_TRUE(kept().empty());
    EXPECT_TRUE(clips.Files(dir).empty());
}

// Each named dictation goes with its picture and video, whatever their
// extension's case; the open dictation and unnamed files stay.
TEST(ClipList, DeletesDictationsWithSideFilesButNeverTheOpenOne) {
    const char* made[] = {"a.wav", "a.bmp", "a.AVI", "b.WAV", "b.bmp", "c.wav",
                          "open.wav", "open.bmp", "d.wav", "d.bmp", "other.bmp"};
    for (const char* f : made) WriteText(Here(f), "x");
    int deleted = DeleteClips({Here("a.wav"), Here("b.WAV"), Here("c.wav"), Here("open.wav"), Here("missing.wav")},
                              Here("OPEN.wav"));
    EXPECT_EQ(deleted, 3);
    for (const char* gone : {"a.wav", "a.bmp", "a.AVI", "b.WAV", "b.bmp", "c.wav"}) EXPECT_FALSE(Exists(Here(gone))) << gone;
    for (const char* kept : {"open.wav", "open.bmp", "d.wav", "d.bmp", "other.bmp"}) {
        EXPECT_TRUE(Exists(Here(kept))) << kept;
        DeleteFileA(Here(kept).c_str());
    }
}

}  // namespace
