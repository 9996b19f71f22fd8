// Phone transfer against the stand-in Remote API library: its "\Storage Card"
// is a folder of the test, and the script makes reads fail, the device go
// away or never answer.
#include "recorder/modMobile.h"

#include "recorder/ApiSupport.h"
#include "recorder/modIni.h"
#include "recorder/testing/RecorderFixture.h"

#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <algorithm>

namespace {


// Entry points of the library at FakeRapiPath, looked up by name in SetUp. A missing export leaves
// its pointer null, and only stateSize, watchFolder and watchedBytes are asserted.
struct Script {
    HMODULE lib = nullptr;
    void(WINAPI* reset)(const char*) = nullptr;
    void(WINAPI* setDevice)(int) = nullptr;
    void(WINAPI* failReadAt)(const char*, DWORD, DWORD, int) = nullptr;
    void(WINAPI* setTimes)(const char*, const FILETIME*, const FILETIME*) = nullptr;
    int(WINAPI* sessions)() = nullptr;
    int(WINAPI* readSizes)(DWORD*, int) = nullptr;
    void(WINAPI* stateSize)(const char*, DWORD) = nullptr;
    void(WINAPI* watchFolder)(const char*) = nullptr;
    int(WINAPI* watchedBytes)(DWORD*, int) = nullptr;
};

// The same DLL that SetRapiLibraryName makes the code under test load.
std::string FakeRapiPath() { return vlfake::FakePath("rapi\\rapi.dll"); }

// GetProcAddress returns a function pointer of another type; the cast through void* puts it into
// the slot's own pointer type.
template <typename T>
void Bind(HMODULE m, const char* name, T& slot) {
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// Deterministic bytes: position i holds seed + (i * 7) % 251 as a char, so Content(3, 'a') is 'a',
// 'a' + 7, 'a' + 14, and different seeds give different files.
std::string Content(size_t n, char seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char(seed + i * 7 % 251);
    return s;
}

using vl::test::Exists;
using vl::test::ReadText;
using vl::test::WriteText;

// Plain file names of a folder, sorted so comparisons do not depend on the order the system lists
// them in. Subfolders are left out, and a missing folder gives an empty list.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE f = FindFirstFileA((folder + "\\*").c_str(), &d);
    if (f == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(d.cFileName);
    } while (FindNextFileA(f, &d));
    FindClose(f);
    std::sort(names.begin(), names.end());
    return names;
}

// Creates the folder when needed and deletes its files; subfolders stay.
void EmptyFolder(const std::string& folder) {
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const std::string& n : FilesIn(folder)) DeleteFileA((folder + "\\" + n).c_str());
}

// Keeps each message as title, colon and text, and each cursor switch in order, so tests can check
// that the busy cursor goes on once and off once.
struct RecordingUi : vlpc::IMobileUi {
    std::vector<std::string> messages;
    std::vector<bool> cursor;
    void Message(const std::string& text, const std::string& title, bool) override {
        messages.push_back(title + ": " + text);
    }
    void BusyCursor(bool on) override { cursor.push_back(on); }
};

class PhoneTransfer : public vltest::RecorderTest {
protected:
    // The library's card is the test's card folder. The code under test loads the same library and
    // reports to ui, and the NetworkDrive key points the dictation folder at dictations.
    void SetUp() override {
        RecorderTest::SetUp();
        s.lib = LoadLibraryA(FakeRapiPath().c_str());
        ASSERT_NE(s.lib, nullptr) << FakeRapiPath();
        Bind(s.lib, "FakeRapi_Reset", s.reset);
        Bind(s.lib, "FakeRapi_SetDevice", s.setDevice);
        Bind(s.lib, "FakeRapi_FailReadAt", s.failReadAt);
        Bind(s.lib, "FakeRapi_SetTimes", s.setTimes);
        Bind(s.lib, "FakeRapi_Sessions", s.sessions);
        Bind(s.lib, "FakeRapi_ReadSizes", s.readSizes);
        Bind(s.lib, "FakeRapi_StateSize", s.stateSize);
        Bind(s.lib, "FakeRapi_WatchFolder", s.watchFolder);
        Bind(s.lib, "FakeRapi_WatchedBytes", s.watchedBytes);
        ASSERT_TRUE(s.stateSize && s.watchFolder && s.watchedBytes);
        card = folder + "\\card";
        dictations = folder + "\\dictations";
        EmptyFolder(card);
        EmptyFolder(dictations);
        s.reset(card.c_str());
        vlpc::SetRapiLibraryName(FakeRapiPath());
        vlpc::SetMobileUi(&ui);
        vlpc::WriteKey(vlpc::ini::NetworkDrive, dictations + "\\");
    }
    // Puts the default UI and library name back; the session count checks that every connect was
    // matched by a disconnect.
    void TearDown() override {
        vlpc::SetMobileUi(nullptr);
        vlpc::SetRapiLibraryName("");
        EXPECT_EQ(s.sessions(), 0) << "every connection is closed again";
        RecorderTest::TearDown();
    }
    // The block sizes the library recorded, at most 64 of them.
    std::vector<DWORD> ReadSizes() {
        DWORD sizes[64];
        int n = s.readSizes(sizes, 64);
        return std::vector<DWORD>(sizes, sizes + std::min(n, 64));
    }

    Script s;
    RecordingUi ui;
    std::string card, dictations;
};

// note.txt does not match *.wav and folder.wav is a directory, so both stay on the card, while
// Other.WAV is matched and lowercased. With memo.wav and memo_1.wav taken, Memo.wav lands as
// memo_2.wav and the older files keep their content.
TEST_F(PhoneTransfer, EveryRecordingMovesWithoutReplacingAFileOfTheSameName) {
    const std::string memo = Content(10000, 'm'), other = Content(300, 'o');
    WriteText(card + "\\Memo.wav", memo);
    WriteText(card + "\\Other.WAV", other);
    WriteText(card + "\\note.txt", "not a recording");
    CreateDirectoryA((card + "\\folder.wav").c_str(), nullptr);
    WriteText(dictations + "\\memo.wav", "older dictation");
    WriteText(dictations + "\\memo_1.wav", "another older one");

    vlpc::FetchMobileClips();

    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
    EXPECT_EQ(ui.cursor, (std::vector<bool>{true, false}));
    EXPECT_EQ(FilesIn(dictations),
              (std::vector<std::string>{"memo.wav", "memo_1.wav", "memo_2.wav", "other.wav"}));
    EXPECT_EQ(ReadText(dictations + "\\memo.wav"), "older dictation");
    EXPECT_EQ(ReadText(dictations + "\\memo_1.wav"), "another older one");
    EXPECT_EQ(ReadText(dictations + "\\memo_2.wav"), memo);
    EXPECT_EQ(ReadText(dictations + "\\other.wav"), other);
    // The recordings are gone from the phone, everything else stays.
    EXPECT_EQ(FilesIn(card), (std::vector<std::string>{"note.txt"}));
    EXPECT_TRUE(Exists(card + "\\folder.wav"));
    // 10000 bytes come in blocks of 4096.
    std::vector<DWORD> sizes = ReadSizes();
    ASSERT_GE(sizes.size(), 3u);
    // The third block holds the rest: 10000 - 8192 = 1808 bytes.
    EXPECT_EQ(std::vector<DWORD>(sizes.begin(), sizes.begin() + 3), (std::vector<DWORD>{4096, 4096, 1808}));
}

TEST_F(PhoneTransfer, EachBlockIsOnTheDiskBeforeTheNextIsRead) {
    // A phone file may be larger than the memory: what was read is in the
    // work file in the dictation folder before the next block is asked for.
    const std::string big = Content(10000, 'b');
    WriteText(card + "\\Big.wav", big);
    s.watchFolder(dictations.c_str());

    vlpc::FetchMobileClips();

    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
    DWORD watched[16];
    int n = s.watchedBytes(watched, 16);
    // The bytes found in the watched folder at each read: nothing before the first read, one more
    // block before each next one, and all 10000 by the final empty read.
    EXPECT_EQ(std::vector<DWORD>(watched, watched + std::min(n, 16)), (std::vector<DWORD>{0, 4096, 8192, 10000}));
    EXPECT_EQ(FilesIn(dictations), std::vector<std::string>{"big.wav"});
    EXPECT_EQ(ReadText(dictations + "\\big.wav"), big);
    EXPECT_TRUE(FilesIn(card).empty());
}

// The file holds 10000 bytes while the phone states 12000, 8000 or 0. Because copied differs from
// expected, each case must leave the dictation folder empty and the card unchanged.
TEST_F(PhoneTransfer, ACopyOfAnotherSizeThanThePhoneStatesIsNotKept) {
    // The phone states more than it delivers, or less: either way the copy
    // is not what the phone holds, and its file stays there.
    struct Case {
        DWORD stated;
    } cases[] = {{12000}, {8000}, {0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stated);
        ui.messages.clear();
        WriteText(card + "\\memo.wav", Content(10000, 'm'));
        s.stateSize("memo.wav", c.stated);
        vlpc::FetchMobileClips();
        EXPECT_EQ(ui.messages, std::vector<std::string>{"Verolan Mobile: These recordings stay on the phone:\r\n"
                                                        "\\Storage Card\\memo.wav - was not read completely."});
        EXPECT_TRUE(FilesIn(dictations).empty()) << FilesIn(dictations)[0];
        EXPECT_EQ(FilesIn(card), std::vector<std::string>{"memo.wav"});
    }
}

TEST_F(PhoneTransfer, AReadErrorKeepsThePhoneFileAndStoresNothingOfIt) {
    WriteText(card + "\\a.wav", Content(9000, 'a'));
    WriteText(card + "\\b.wav", Content(5000, 'b'));
    // The error code 31 given here reappears at the end of the message. A read error is not a
    // write failure, so b.wav is still copied afterwards.
    s.failReadAt("a.wav", 5000, 31, 0);

    vlpc::FetchMobileClips();

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0],
              "Verolan Mobile: These recordings stay on the phone:\r\n\\Storage Card\\a.wav - Error !!! Reading WinCE file. 31");
    EXPECT_EQ(FilesIn(dictations), (std::vector<std::string>{"b.wav"}));
    EXPECT_EQ(ReadText(dictations + "\\b.wav"), Content(5000, 'b'));
    EXPECT_EQ(FilesIn(card), (std::vector<std::string>{"a.wav"}));
}

TEST_F(PhoneTransfer, APhoneThatGoesAwayMidTransferLosesNothing) {
    WriteText(card + "\\a.wav", Content(9000, 'a'));
    WriteText(card + "\\b.wav", Content(5000, 'b'));
    s.failReadAt("a.wav", 4096, ERROR_DEVICE_NOT_CONNECTED, 1);

    vlpc::FetchMobileClips();

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("\\Storage Card\\a.wav - Error !!! Reading WinCE file. " +
                                  std::to_string(ERROR_DEVICE_NOT_CONNECTED)),
              std::string::npos)
        << ui.messages[0];
    // Here the failure also costs b.wav: the message names it and it stays on the card, while the
    // cursor still goes on and off once.
    EXPECT_NE(ui.messages[0].find("\\Storage Card\\b.wav"), std::string::npos) << ui.messages[0];
    EXPECT_TRUE(FilesIn(dictations).empty()) << FilesIn(dictations)[0];
    EXPECT_EQ(FilesIn(card), (std::vector<std::string>{"a.wav", "b.wav"}));
    EXPECT_EQ(ui.cursor, (std::vector<bool>{true, false}));
}

TEST_F(PhoneTransfer, ACopyThatCannotBeWrittenKeepsThePhoneFile) {
    WriteText(card + "\\a.wav", Content(2000, 'a'));
    // A dictation folder that does not exist: the copy cannot be placed, so the reason comes from
    // the save-failure branch and the phone file stays.
    vlpc::WriteKey(vlpc::ini::NetworkDrive, folder + "\\no such folder");

    vlpc::FetchMobileClips();

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].find("could not be saved"), std::string::npos) << ui.messages[0];
    EXPECT_EQ(FilesIn(card), (std::vector<std::string>{"a.wav"}));
}

// The dictation folder's disk fills after the first recording (a small
// disk of the test's own): the fetch stops there, with one message naming
// the recordings that stayed on the phone and why. What landed is whole
// and gone from the phone; nothing else is deleted there, and no cut copy
// or work file is left.
TEST_F(PhoneTransfer, ADiskThatFillsAfterTheFirstRecordingStopsTheFetchWithOneMessage) {
    // The test's own small disk under folder; after the filler file, the assertions below expect
    // exactly one 24 * 1024-byte recording to fit.
    vl::test::TestDisk disk(folder + "\\small", 128);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    const std::string full = folder + "\\small\\dict";
    ASSERT_TRUE(CreateDirectoryA(full.c_str(), nullptr));
    vlpc::WriteKey(vlpc::ini::NetworkDrive, full);
    // Three recordings, a.wav, b.wav and c.wav, each seeded by its first letter, so a landed file
    // can be checked against its own name.
    for (char c : std::string("abc")) WriteText(card + "\\" + c + ".wav", Content(24 * 1024, c));
    ASSERT_TRUE(vl::test::FillDisk(folder + "\\small\\filler.bin", 40 * 1024));

    vlpc::FetchMobileClips();

    // Which recording comes first is the phone's order.
    std::vector<std::string> landed = FilesIn(full), kept = FilesIn(card);
    ASSERT_EQ(landed.size(), 1u);
    EXPECT_EQ(ReadText(full + "\\" + landed[0]), Content(24 * 1024, landed[0][0]));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(std::find(kept.begin(), kept.end(), landed[0]), kept.end()) << "what landed is gone from the phone";
    ASSERT_EQ(ui.messages.size(), 1u);
    for (const std::string& k : kept)
        EXPECT_NE(ui.messages[0].find("\\Storage Card\\" + k), std::string::npos) << ui.messages[0];
    EXPECT_EQ(ui.messages[0].find("\\Storage Card\\" + landed[0]), std::string::npos) << ui.messages[0];
    // The reason of the failed save is expected to speak of room; the recordings after it are
    // listed without a reason of their own.
    EXPECT_NE(ui.messages[0].find("not enough room"), std::string::npos) << ui.messages[0];
    EXPECT_EQ(ui.cursor, (std::vector<bool>{true, false}));
}

TEST_F(PhoneTransfer, NoPhoneSaysSoAndCopiesNothing) {
    WriteText(card + "\\a.wav", Content(100, 'a'));
    // Each mode runs the whole fetch; the mode that never answers waits out the full connect
    // timeout.
    for (int mode : {2, 1}) {  // refuses at once; never answers (the wait runs out)
        SCOPED_TRACE(mode);
        ui.messages.clear();
        ui.cursor.clear();
        s.setDevice(mode);
        vlpc::FetchMobileClips();
        EXPECT_EQ(ui.messages, (std::vector<std::string>{"Verolan Mobile: <No Verolan mobile phone found>"}));
        EXPECT_EQ(ui.cursor, (std::vector<bool>{true, false}));
        EXPECT_TRUE(FilesIn(dictations).empty());
        EXPECT_EQ(FilesIn(card), (std::vector<std::string>{"a.wav"}));
    }
}

// An empty card lists as "". one.wav gets the device's empty creation date, so its date text must
// equal that of its write time. two.wav gets a creation time in another year, which is shown
// instead.
TEST_F(PhoneTransfer, TheFileListNamesDatesAndSizes) {
    std::string filter;
    EXPECT_EQ(vlpc::ListMobileFiles(vlpc::kStorageCard, "WAV", filter), "") << "an empty card";

    WriteText(card + "\\one.wav", Content(1234, '1'));
    WriteText(card + "\\two.wav", Content(10, '2'));
    SYSTEMTIME st{2007, 3, 0, 5, 14, 7, 9, 0};
    FILETIME written, created;
    SystemTimeToFileTime(&st, &written);
    created = written;
    created.dwHighDateTime = vlpc::kEmptyDeviceDateHigh;  // the device's empty date
    s.setTimes("one.wav", &created, &written);
    st.wYear = 2009;
    SystemTimeToFileTime(&st, &created);
    s.setTimes("two.wav", &created, &written);

    std::vector<vlpc::MobileFile> files = vlpc::ParseMobileFileList(vlpc::ListMobileFiles(vlpc::kStorageCard, "WAV", filter));
    std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.name < b.name; });
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "one.wav");
    EXPECT_EQ(files[0].size, 1234u);
    EXPECT_EQ(files[0].date, vlpc::MobileFileDate(written, written));
    EXPECT_NE(files[0].date.find("2007"), std::string::npos) << files[0].date;
    EXPECT_EQ(files[1].date, vlpc::MobileFileDate(created, created));
    EXPECT_NE(files[1].date.find("2009"), std::string::npos) << files[1].date;

    // Only two.wav contains "tw"; the lowercase extension finds the same files as "WAV".
    filter = "tw";
    files = vlpc::ParseMobileFileList(vlpc::ListMobileFiles(vlpc::kStorageCard, "wav", filter));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "two.wav");
    EXPECT_EQ(files[0].size, 10u);
}

// FreeLocalPath is checked without the phone; the folder passed ends in a backslash, which
// AddBackslash leaves as it is.
TEST_F(PhoneTransfer, FreeLocalNames) {
    WriteText(dictations + "\\memo.wav", "x");
    WriteText(dictations + "\\memo_1.wav", "x");
    WriteText(dictations + "\\x.y.wav", "x");
    struct Case {
        const char* device;
        const char* local;
    } cases[] = {{"Memo.wav", "memo_2.wav"}, {"NEW.WAV", "new.wav"}, {"x.y.wav", "x.y_1.wav"}, {"plain", "plain"}};
    for (const Case& c : cases)
        EXPECT_EQ(vlpc::FreeLocalPath(dictations + "\\", c.device), dictations + "\\" + c.local) << c.device;
}

// The test opens the session itself, since CopyMobileFile does not connect. The failed search
// gives "not found.", which the failed open does not overwrite.
TEST_F(PhoneTransfer, AFileThatVanishedBeforeItsCopyIsReportedAndSkipped) {
    ASSERT_TRUE(vlpc::ConnectMobileDevice());
    EXPECT_EQ(vlpc::CopyMobileFile("\\Storage Card\\gone.wav", dictations), "");
    vlpc::DisconnectMobileDevice();
    EXPECT_EQ(ui.messages, (std::vector<std::string>{"Verolan Mobile: \\Storage Card\\gone.wav - not found."}));
    EXPECT_TRUE(FilesIn(dictations).empty());
}

}  // namespace
