#include "soundkernel/libshared/uIniFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "soundkernel/libshared/testing/Crash.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/SettingsFile.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"

namespace {

using namespace vl::test;
using vl::TIniChange;

TIniChange Set(const char* section, const char* key, const char* value) { return {section, key, value}; }
TIniChange Remove(const char* section, const char* key) { return {section, key, std::nullopt}; }

std::string Profile(const std::string& file, const char* section, const char* key) {
    char buf[256] = {};
    GetPrivateProfileStringA(section, key, "<none>", buf, sizeof buf, file.c_str());
    return buf;
}

// The text changes only where a change says so.
TEST(IniText, ChangesTouchOnlyTheirOwnLines) {
    const std::string base = "; settings\r\n[VLE]\r\nBKZ=MUE\r\ncounter = 9\r\n\r\n[VL2000]\r\nFSPort=513\r\n";
    struct Case {
        const char* what;
        std::string text;
        std::vector<TIniChange> changes;
        std::string expected;
    } cases[] = {
        {"a value changed, the key's spelling kept", base, {Set("vle", "Counter", "10")},
         "; settings\r\n[VLE]\r\nBKZ=MUE\r\ncounter =10\r\n\r\n[VL2000]\r\nFSPort=513\r\n"},
        {"a key added after the section's last line", base, {Set("VLE", "H1", "3000")},
         "; settings\r\n[VLE]\r\nBKZ=MUE\r\ncounter = 9\r\nH1=3000\r\n\r\n[VL2000]\r\nFSPort=513\r\n"},
        {"a key removed", base, {Remove("VLE", "BKZ")},
         "; settings\r\n[VLE]\r\ncounter = 9\r\n\r\n[VL2000]\r\nFSPort=513\r\n"},
        {"a missing key removed", base, {Remove("VLE", "Nothing"), Remove("None", "X")}, base},
        {"the last section, its last line without a line end", "[VLE]\r\nA=1\r\n[VL2000]\r\nFSPort=513",
         {Set("VL2000", "FSPort", "2"), Set("VL2000", "Mic", "1")}, "[VLE]\r\nA=1\r\n[VL2000]\r\nFSPort=2\r\nMic=1\r\n"},
        {"a new section at the end", "[VLE]\nA=1\n", {Set("VLEClient", "ClientHWND", "12")},
         "[VLE]\nA=1\n\n[VLEClient]\nClientHWND=12\n"},
        {"a new file", "", {Set("VLE", "IPC", "1A")}, "[VLE]\r\nIPC=1A\r\n"},
        {"blanks in a section's name, a comment that looks like the key", "[ VLE ]\r\n;A=0\r\nA\r\n",
         {Set("VLE", "A", "1")}, "[ VLE ]\r\n;A=0\r\nA=1\r\n"},
        {"several changes at once", base, {Set("VLE", "VOS", "0"), Set("VLE", "VOSSTEP", "0"), Remove("VLE", "BKZ")},
         "; settings\r\n[VLE]\r\ncounter = 9\r\nVOS=0\r\nVOSSTEP=0\r\n\r\n[VL2000]\r\nFSPort=513\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        EXPECT_TRUE(vl::ApplyIniChanges(text, c.changes));
        EXPECT_EQ(text, c.expected);
    }
    // What would not stay one line of its own is refused, and so is a file of 16-bit characters.
    for (const TIniChange& bad : {Set("VLE", "A", "1\r\n[VL2000]"), Set("VLE]", "A", "1"), Set("VLE", "A=B", "1"),
                                  Set("VLE", "", "1"), Set("", "A", "1")}) {
        std::string text = base;
        EXPECT_FALSE(vl::ApplyIniChanges(text, {bad})) << bad.section << "/" << bad.key;
        EXPECT_EQ(text, base);
    }
    std::string wide("\xFF\xFE[\0V\0", 6);
    EXPECT_FALSE(vl::ApplyIniChanges(wide, {Set("VLE", "A", "1")}));
}

TEST(IniText, ABareNameIsInTheWindowsFolder) {
    char dir[MAX_PATH] = {};
    GetWindowsDirectoryA(dir, MAX_PATH);
    EXPECT_EQ(vl::IniFilePath("verolan.ini"), std::string(dir) + "\\verolan.ini");
    EXPECT_EQ(vl::IniFilePath("C:\\x\\verolan.ini"), "C:\\x\\verolan.ini");
}

// A settings file on a small disk of its own.
class IniDisk : public ::testing::Test {
protected:
    void TearDown() override { disk_.reset(); }
    void Mount(const std::string& name, int sizeKb = 64) {
        folder_ = FreshFolder(name);
        disk_ = std::make_unique<TestDisk>(folder_, sizeKb);
        ASSERT_TRUE(disk_->Mounted()) << disk_->Error();
        file_ = folder_ + "\\verolan.ini";
    }
    std::unique_ptr<TestDisk> disk_;
    std::string folder_, file_;
};

const std::string kOneBlock = SettingsOfOneBlock("[VLE]\r\nBKZ=MUE\r\nCounter=9\r\n");

// A write that cannot be made whole leaves the old file byte for byte and
// says why; one that can leaves the new file whole, read by the profile
// functions as any other. The file is one block long, its device section
// last: each change needs a block of its own for the new file.
TEST_F(IniDisk, AFailedWriteKeepsTheOldFileAndAWriteThatWorksIsWhole) {
    ASSERT_EQ(kOneBlock.size(), 4096u);
    enum TDisk { kFull, kReadOnly, kWriteProtectedFile, kRoom };
    struct Case {
        const char* what;
        TDisk disk;
        std::vector<TIniChange> changes;
        DWORD error;          // 0: it works; ~0u: it fails, for whatever reason the platform gives
        const char* counter;  // the counter read afterwards
    } cases[] = {
        {"full: a key changed", kFull, {Set("VLE", "Counter", "10")}, ERROR_DISK_FULL, "9"},
        {"full: a key added", kFull, {Set("VLE", "H1", "3000")}, ERROR_DISK_FULL, "9"},
        {"full: a key removed", kFull, {Remove("VLE", "BKZ")}, ERROR_DISK_FULL, "9"},
        {"full: a key of the last section", kFull, {Set("VL2000", "FSPort", "2")}, ERROR_DISK_FULL, "9"},
        {"read-only: a key changed", kReadOnly, {Set("VLE", "Counter", "10")}, ~0u, "9"},
        {"a write-protected file", kWriteProtectedFile, {Set("VLE", "Counter", "10")}, ERROR_ACCESS_DENIED, "9"},
        {"room: a key changed", kRoom, {Set("VLE", "Counter", "10")}, 0, "10"},
        {"room: a key added", kRoom, {Set("VLE", "H1", "3000")}, 0, "9"},
        {"room: a key removed", kRoom, {Remove("VLE", "Counter")}, 0, "<none>"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(Mount("case" + std::to_string(++n)));
        WriteText(file_, kOneBlock);
        if (c.disk == kFull) {
            ASSERT_TRUE(disk_->Fill());
        } else if (c.disk == kReadOnly) {
            ASSERT_TRUE(disk_->MakeReadOnly());
        } else if (c.disk == kWriteProtectedFile) {
            ASSERT_TRUE(SetFileAttributesA(file_.c_str(), FILE_ATTRIBUTE_READONLY));
        }
        SetLastError(0);
        const bool written = vl::WriteIniValues(file_, c.changes);
        const DWORD error = GetLastError();
        if (c.error) {
            EXPECT_FALSE(written);
            EXPECT_NE(error, 0u);
            if (c.error != ~0u) {
                EXPECT_EQ(error, c.error);
            }
            EXPECT_EQ(ReadText(file_), kOneBlock);
        } else {
            ASSERT_TRUE(written) << error;
            std::string expected = kOneBlock;
            ASSERT_TRUE(vl::ApplyIniChanges(expected, c.changes));
            EXPECT_EQ(ReadText(file_), expected);
        }
        EXPECT_EQ(Profile(file_, "VLE", "Counter"), c.counter);
        EXPECT_EQ(Profile(file_, "VL2000", "FSPort"), "513");
        EXPECT_EQ(CountFiles(folder_ + "\\~vl*.tmp"), 0);  // no work file left
        disk_.reset();
    }
}

// What other programs wrote meanwhile stays: the write starts from the file
// as it is now. Writers of one file take turns, so none undoes another's
// change; a value that is already there writes nothing.
TEST_F(IniDisk, OtherWritersChangesStay) {
    ASSERT_NO_FATAL_FAILURE(Mount("others", 256));
    WriteText(file_, kOneBlock);
    EXPECT_EQ(Profile(file_, "VLE", "IPC"), "<none>");  // the profile functions have read the file
    WritePrivateProfileStringA("VLE", "IPC", "1A2B", file_.c_str());  // as an outside program writes it
    ASSERT_TRUE(vl::WriteIniValue(file_, "VLE", "Counter", "10"));
    EXPECT_EQ(Profile(file_, "VLE", "IPC"), "1A2B");
    EXPECT_EQ(Profile(file_, "VLE", "Counter"), "10");

    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&, w] {
            for (int k = 0; k < 30; ++k) {
                const std::string key = "W" + std::to_string(w) + "_" + std::to_string(k);
                EXPECT_TRUE(vl::WriteIniValue(file_, "Writers", key, "1")) << GetLastError();
            }
        });
    for (std::thread& t : writers) t.join();
    for (int w = 0; w < 2; ++w)
        for (int k = 0; k < 30; ++k) EXPECT_EQ(Profile(file_, "Writers", ("W" + std::to_string(w) + "_" + std::to_string(k)).c_str()), "1");

    ASSERT_TRUE(disk_->Fill());
    EXPECT_TRUE(vl::WriteIniValue(file_, "VLE", "Counter", "10"));  // unchanged: nothing to write, full disk or not
}

// The settings file reached through a symbolic link (as a link from the
// Windows folder to another disk): the file is replaced where it lies, the
// link stays, and a full disk there keeps it as it was.
TEST_F(IniDisk, AFileBehindASymbolicLinkIsReplacedWhereItLies) {
    ASSERT_NO_FATAL_FAILURE(Mount("linked"));
    WriteText(file_, kOneBlock);
    // (Wine deletes a link's target, not the link: the link is made and removed on the host.)
    const std::string link = Here("linked.ini");
    ASSERT_TRUE(RunHostShell("ln -sfn '" + UnixPathOf(file_) + "' '" + UnixPathOf(link) + "'", Here("ln.txt")));
    auto isLink = [&] {
        return RunHostShell("test -L '" + UnixPathOf(link) + "' && echo link", Here("test-l.txt")) &&
               ReadText(Here("test-l.txt")) == "link\n";
    };
    ASSERT_TRUE(isLink()) << ReadText(Here("ln.txt"));

    ASSERT_TRUE(vl::WriteIniValue(link, "VLE", "Counter", "10"));
    EXPECT_TRUE(isLink());
    EXPECT_EQ(Profile(file_, "VLE", "Counter"), "10");
    EXPECT_EQ(Profile(link, "VLE", "Counter"), "10");
    EXPECT_EQ(CountFiles(Here("~vl*.tmp")), 0);

    const std::string before = ReadText(file_);
    ASSERT_TRUE(disk_->Fill());
    EXPECT_FALSE(vl::WriteIniValue(link, "VLE", "H1", "3000"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_TRUE(isLink());
    EXPECT_EQ(ReadText(file_), before);
    RunHostShell("rm -f '" + UnixPathOf(link) + "'", Here("rm.txt"));
}

// A writer killed at any stage of its write leaves the old file or the new
// one, never a cut one; what it left beside the file is never taken for the
// settings, and the next write works.
TEST_F(IniDisk, AWriterKilledHalfWayLeavesTheOldFileOrTheNew) {
    std::string grown = kOneBlock;
    ASSERT_TRUE(vl::ApplyIniChanges(grown, {Set("VL2000", "Mic", "SpeechMike")}));
    ASSERT_GT(grown.size(), 4096u);  // written in two blocks
    struct Case {
        const char* stage;
        bool replaced;
    } cases[] = {{"created", false}, {"partly written", false}, {"written", false}, {"replaced", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ASSERT_NO_FATAL_FAILURE(Mount("killed"));
        WriteText(file_, kOneBlock);
        const std::string marker = Here("stage.txt");
        DeleteFileA(marker.c_str());
        std::string cmd = "\"" + ExeFolder() + "libshared_ini_write_child.exe\" \"" + file_ + "\" \"" + c.stage +
                          "\" \"" + marker + "\" VL2000 Mic SpeechMike";
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << cmd;
        bool reached = false;
        for (DWORD start = GetTickCount(); !(reached = Exists(marker)) && GetTickCount() - start < 60000;)
            if (WaitForSingleObject(pi.hProcess, 20) == WAIT_OBJECT_0) break;  // it ended without stopping
        vl::test::KillAsCrash(pi);
        ASSERT_TRUE(reached) << "the writer never reached the stage";

        EXPECT_EQ(ReadText(file_), c.replaced ? grown : kOneBlock);
        EXPECT_EQ(Profile(file_, "VL2000", "Mic"), c.replaced ? "SpeechMike" : "<none>");
        EXPECT_EQ(CountFiles(folder_ + "\\~vl*.tmp"), c.replaced ? 0 : 1);
        ASSERT_TRUE(vl::WriteIniValue(file_, "VLE", "Counter", "10"));
        EXPECT_EQ(Profile(file_, "VLE", "Counter"), "10");
        EXPECT_EQ(Profile(file_, "VL2000", "FSPort"), "513");
        disk_.reset();
    }
}

}  // namespace
