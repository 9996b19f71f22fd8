// Settings chosen in the options panel and the dictation-folder dialog of a
// running VLPC.exe are stored and come back when the recorder starts again.
#include "recorder/frmNetwork.h"
#include "recorder/frmOptions.h"
#include "recorder/testing/ProgramFixture.h"
#include "recorder/vleKeypad.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/MessageBoxCatcher.h"
#include "soundkernel/libshared/testing/SettingsFile.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vlpc;
using vltest::MainWindowOf;
using vltest::ProgramTest;
using vltest::WaitFor;
using vltest::WaitForExit;
using vltest::WindowOfClass;

class SettingsProgramTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        chosen = folder + "\\chosen";
        CreateDirectoryA(chosen.c_str(), nullptr);
        vltest::ClearFolder(chosen);
        Write("MTRACK", "1");
        Write("WCAMV", nullptr);
        Write("VOSSTEP", "2");
    }
    void TearDown() override {
        ProgramTest::TearDown();
        vltest::ClearFolder(chosen);
    }
    std::string Read(const char* key) {
        char buf[512] = {};
        GetPrivateProfileStringA("VLE", key, "", buf, sizeof buf, vltest::kIni);
        return buf;
    }
    // The recorder started, its window and its (hidden) options panel found.
    // Every message box it shows from its start to its end is noted (and
    // answered, so that a box cannot hold its quit).
    PROCESS_INFORMATION StartRecorder(HWND& main, HWND& panel) {
        PROCESS_INFORMATION pi = Start("");
        boxes = std::make_unique<vl::test::TMessageBoxCatcher>(std::string(), pi.dwProcessId);
        main = panel = nullptr;
        EXPECT_TRUE(WaitFor([&] { return (main = MainWindowOf(pi.dwProcessId)) != nullptr; }, 60000));
        if (main) SetWindowPos(main, nullptr, 700, 560, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_TRUE(WaitFor([&] { return (panel = WindowOfClass(pi.dwProcessId, "frmOptions")) != nullptr; }, 10000));
        return pi;
    }
    // A choice in the panel's menu, as a click delivers it.
    void Choose(HWND panel, OptEntry e) {
        SendMessageTimeoutA(panel, WM_COMMAND, MAKEWPARAM(frmOptions::kMenuBase + static_cast<int>(e), 0), 0,
                            SMTO_ABORTIFHUNG, 10000, nullptr);
    }
    // The recorder quit by a second start with "-q". Nothing this test does
    // asks the user anything, and a quit never asks: any box the recorder
    // showed is a fault.
    void Quit(const PROCESS_INFORMATION& running) {
        PROCESS_INFORMATION quit = Start("-q");
        ASSERT_TRUE(WaitForExit(quit.hProcess, 60000));
        ASSERT_TRUE(WaitForExit(running.hProcess, 60000)) << "the recorder did not end";
        const std::vector<std::string> texts = boxes->Texts(), titles = boxes->Titles();
        for (size_t i = 0; i < texts.size(); ++i)
            ADD_FAILURE() << "the recorder showed a message box \"" << titles[i] << "\": " << texts[i];
        boxes.reset();
    }
    bool HasDictation(const std::string& in) {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((in + "\\*.wav").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE) return false;
        FindClose(h);
        return true;
    }

    std::string chosen;
    std::unique_ptr<vl::test::TMessageBoxCatcher> boxes;
};

TEST_F(SettingsProgramTest, PanelChoicesAndTheDictationFolderComeBackAfterARestart) {
    HWND main = nullptr, panel = nullptr;
    PROCESS_INFORMATION first = StartRecorder(main, panel);
    ASSERT_TRUE(main && panel);
    HWND recordKey = GetDlgItem(main, ctl::btnAud0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(recordKey) != FALSE; }, 30000));
    HWND videoButton = GetDlgItem(main, ctl::btnAudio0 + 3);
    EXPECT_FALSE(IsWindowVisible(videoButton));  // WCAMV missing: True, the webcam button hidden

    Choose(panel, OptEntry::mnuVOS1);
    Choose(panel, OptEntry::mnuMouse);
    Choose(panel, OptEntry::mnuWebCamVis);
    EXPECT_EQ(Read("VOSSTEP"), "1");
    EXPECT_EQ(Read("VOS"), "1");
    EXPECT_EQ(Read("MTRACK"), "0");
    EXPECT_EQ(Read("WCAMV"), "0");
    EXPECT_TRUE(IsWindowVisible(videoButton));

    // The dictation folder: typed into the dialog's drive box, taken with OK.
    Choose(panel, OptEntry::mnuNetwork);
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (dialog = WindowOfClass(first.dwProcessId, "frmNetwork")) != nullptr; }, 10000));
    SetWindowPos(dialog, nullptr, 10, 600, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageTimeoutA(GetDlgItem(dialog, frmNetwork::kDrives), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(chosen.c_str()),
                        SMTO_ABORTIFHUNG, 10000, nullptr);
    SendMessageTimeoutA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0, SMTO_ABORTIFHUNG, 10000, nullptr);
    EXPECT_TRUE(WaitFor([&] { return Read("NetworkDrive") == chosen; }, 10000)) << Read("NetworkDrive");
    // The next dictation goes there: record and pause pressed together, so
    // that the pause comes while the record key's kernel command (its beep)
    // still lets messages run. The take is paused at once.
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(recordKey) != FALSE; }, 30000));
    HWND stopKey = GetDlgItem(main, ctl::btnAud0 + pad::Stop), playKey = GetDlgItem(main, ctl::btnAud0 + pad::Play);
    vltest::KeysTogether(main, [&] {
        Space(main);
        Space(main);
    });
    EXPECT_TRUE(WaitFor([&] { return HasDictation(chosen); }, 20000)) << "no dictation in " << chosen;
    // Paused after the take began: play is offered, stop is not.
    EXPECT_TRUE(WaitFor([&] { return IsWindowEnabled(playKey) && !IsWindowEnabled(stopKey); }, 10000))
        << "the take did not pause";
    Quit(first);

    // Started again: the webcam button shows, and the panel read what was stored
    // (choosing again flips the stored values back).
    PROCESS_INFORMATION second = StartRecorder(main, panel);
    ASSERT_TRUE(main && panel);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(main, ctl::btnAudio0 + 3)));
    Choose(panel, OptEntry::mnuMouse);
    Choose(panel, OptEntry::mnuWebCamVis);
    EXPECT_EQ(Read("MTRACK"), "1");
    EXPECT_EQ(Read("WCAMV"), "True");
    EXPECT_EQ(Read("NetworkDrive"), chosen);
    Quit(second);
}

// verolan.ini on a small disk of its own, reached through a symbolic link
// from the Windows folder where the recorder looks for it: one block long,
// the foot switch's port last, the disk full. A record key and a quit (the
// counter, the window's size, the message link's handle) leave it byte for
// byte and say nothing; with room again the next run stores its counter
// there, and the link stays a link.
TEST_F(SettingsProgramTest, ARecordKeyAndAQuitOnAFullDiskLeaveTheSettingsFileWhole) {
    char win[MAX_PATH] = {};
    GetWindowsDirectoryA(win, MAX_PATH);
    const std::string prefixIni = std::string(win) + "\\verolan.ini", prefixUnix = vl::test::UnixPathOf(prefixIni);
    ASSERT_FALSE(prefixUnix.empty());
    std::string head = "[VLE]\r\nCounter=9\r\n";
    for (const char* k : {"NetworkDrive", "BKZ", "VOS", "IPC", "MTRACK", "VOSSTEP"}) head += k + ("=" + Read(k)) + "\r\n";
    const std::string before = vl::test::SettingsOfOneBlock(head);
    ASSERT_EQ(before.size(), 4096u);

    vl::test::TestDisk disk(folder + "\\inidisk", 64);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    const std::string diskIni = disk.Folder() + "\\verolan.ini";
    vl::test::WriteText(diskIni, before);
    // The prefix's own file is put back whatever happens (before the fixture
    // puts back its keys); the link is made and removed on the host, as Wine
    // would delete a link's target instead of the link.
    const std::string kept = folder + "\\verolan.ini.kept";
    ASSERT_TRUE(CopyFileA(prefixIni.c_str(), kept.c_str(), FALSE));
    auto isLink = [&] {
        return vl::test::RunHostShell("test -L '" + prefixUnix + "' && echo link", folder + "\\test-l.txt") &&
               vl::test::ReadText(folder + "\\test-l.txt") == "link\n";
    };
    struct PutBack {
        std::function<void()> run;
        ~PutBack() { run(); }
    } putBack{[&] {
        for (PROCESS_INFORMATION& p : started)
            if (WaitForSingleObject(p.hProcess, 0) != WAIT_OBJECT_0) TerminateProcess(p.hProcess, 1);
        vl::test::RunHostShell("rm -f '" + prefixUnix + "'", folder + "\\rm.txt");
        CopyFileA(kept.c_str(), prefixIni.c_str(), FALSE);
    }};
    ASSERT_TRUE(vl::test::RunHostShell("ln -sfn '" + vl::test::UnixPathOf(diskIni) + "' '" + prefixUnix + "'",
                                       folder + "\\ln.txt"));
    ASSERT_TRUE(isLink()) << vl::test::ReadText(folder + "\\ln.txt");
    ASSERT_EQ(Read("Counter"), "9");
    ASSERT_TRUE(disk.Fill());

    // A take paused at once, then the quit.
    auto recordAndQuit = [&] {
        HWND main = nullptr, panel = nullptr;
        PROCESS_INFORMATION pi = StartRecorder(main, panel);
        ASSERT_TRUE(main && panel);
        HWND recordKey = GetDlgItem(main, ctl::btnAud0);
        ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(recordKey) != FALSE; }, 30000));
        vltest::ClearFolder(dict);
        vltest::KeysTogether(main, [&] {
            Space(main);
            Space(main);
        });
        EXPECT_TRUE(WaitFor([&] { return HasDictation(dict); }, 20000)) << "no dictation in " << dict;
        Quit(pi);
    };
    ASSERT_NO_FATAL_FAILURE(recordAndQuit());
    EXPECT_EQ(vl::test::ReadText(diskIni), before);
    EXPECT_TRUE(isLink());

    ASSERT_TRUE(disk.Free());
    ASSERT_NO_FATAL_FAILURE(recordAndQuit());
    EXPECT_TRUE(isLink());
    EXPECT_NE(Read("Counter"), "9");
    char port[16] = {};
    GetPrivateProfileStringA("VL2000", "FSPort", "", port, sizeof port, diskIni.c_str());
    EXPECT_STREQ(port, "513");
    const std::string after = vl::test::ReadText(diskIni), device = vl::test::kDeviceSection;
    EXPECT_EQ(after.find(device), after.size() - device.size()) << after;  // still whole, still last
}

}  // namespace
