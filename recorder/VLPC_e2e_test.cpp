// The recorder program as the user starts it: VLPC.exe with the real sound
// kernel beside it and its settings in the prefix-wide verolan.ini. The
// space key records, pauses and plays; a second start hands its file to the
// window the settings key IPC names and ends; "-q" ends the running one.
#include "recorder/testing/ProgramFixture.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/WavFixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace vlpc;
using vltest::ProgramTest;
using vltest::WaitFor;
using vltest::WaitForExit;
using vltest::MainWindowOf;
using vltest::Text;
using vltest::FileSize;
using vltest::g_handedOver;
using vltest::g_handOvers;
using vltest::DialogOf;
using vltest::DialogText;

TEST_F(ProgramTest, RecordPausePlayHandOverAndQuit) {
    PROCESS_INFORMATION first = Start("");
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(first.dwProcessId)) != nullptr; }, 60000))
        << "the recorder's window did not appear";
    // Apart from other tests' windows on the same display: the test reads the screen.
    SetWindowPos(main, nullptr, 700, 560, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The start command makes a new dictation ready: the record key is enabled.
    HWND recordKey = GetDlgItem(main, ctl::btnAud0);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(recordKey) != FALSE; }, 30000));
    WaitFor([] { return false; }, 300);
    Shot(main, "program-idle.png");

    // Space records: the display turns red and the dictation grows.
    Space(main);
    const std::string wav = dict + "\\E2E001.wav";
    ASSERT_TRUE(WaitFor([&] { return DisplayColour(main) == RGB(240, 0, 0); }, 20000))
        << "display colour " << std::hex << DisplayColour(main);
    ASSERT_TRUE(WaitFor([&] { return FileSize(wav) > 0; }, 20000)) << wav;
    long long before = FileSize(wav);
    EXPECT_TRUE(WaitFor([&] { return FileSize(wav) > before + 4000; }, 20000)) << "the file did not grow";
    WaitFor([] { return false; }, 1500);
    Shot(main, "program-recording.png");

    // Space again (the focus is on the stop key now): the take pauses.
    Space(main);
    ASSERT_TRUE(WaitFor([&] { return DisplayColour(main) != RGB(240, 0, 0); }, 20000));
    HWND pos = GetDlgItem(main, ctl::lblPos1);
    std::string paused;
    ASSERT_TRUE(WaitFor([&] { return !TrimBlanks(paused = Text(pos)).empty(); }, 10000));
    long long afterPause = FileSize(wav);
    WaitFor([] { return false; }, 800);
    Shot(main, "program-paused.png");
    EXPECT_NE(Text(GetDlgItem(main, ctl::lblLen)).find(": 00:"), std::string::npos);  // "Total length: 00:ss"

    // "3" plays: the position moves back before the end and runs.
    Key(main, WM_CHAR, '3', 1);
    EXPECT_TRUE(WaitFor([&] { return Text(pos) != paused; }, 15000)) << "position stayed at " << paused;
    Shot(main, "program-playing.png");
    EXPECT_GE(FileSize(wav), afterPause);

    // A second start with a file hands it to the IPC window and ends.
    PROCESS_INFORMATION second = Start("C:\\Diktate\\Handed Over.WAV");
    ASSERT_TRUE(WaitForExit(second.hProcess, 60000)) << "the second instance did not end";
    EXPECT_EQ(g_handedOver, "c:\\diktate\\handed over.wav");
    EXPECT_EQ(g_handOvers, 1);
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // IPC naming a window that is gone: nothing is sent, the second start still ends.
    HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%lX", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(gone)));
    DestroyWindow(gone);
    Write("IPC", hex);
    PROCESS_INFORMATION third = Start("c:\\x\\other.wav");
    // It tells the user which file it could not hand over, then ends.
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = DialogOf(third.dwProcessId)) != nullptr; }, 60000))
        << "no message box about the file";
    EXPECT_NE(DialogText(box).find("c:\\x\\other.wav"), std::string::npos) << DialogText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitForExit(third.hProcess, 60000));
    EXPECT_EQ(g_handOvers, 1);
    EXPECT_EQ(WaitForSingleObject(first.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

    // "-q" asks the running recorder to close; it closes the dictation and ends.
    PROCESS_INFORMATION quit = Start("-q");
    ASSERT_TRUE(WaitForExit(quit.hProcess, 60000));
    ASSERT_TRUE(WaitForExit(first.hProcess, 60000)) << "the running recorder did not end";
    DWORD code = 99;
    GetExitCodeProcess(first.hProcess, &code);
    EXPECT_EQ(code, 0u);
    HANDLE f = CreateFileA(wav.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    char head[12] = {};
    DWORD got = 0;
    ReadFile(f, head, sizeof head, &got, nullptr);
    CloseHandle(f);
    EXPECT_EQ(std::string(head, 4), "RIFF");
    EXPECT_EQ(std::string(head + 8, 4), "WAVE");
    EXPECT_GT(FileSize(wav), 1000);
}

// A dictation folder that cannot take a dictation (gone, a share or a drive
// that cannot be reached, a file) is named as soon as the record key is
// pressed, and nothing is made: no name taken, no file, no recording.
TEST_F(ProgramTest, AnUnusableDictationFolderIsNamedWhenTheRecordKeyIsPressed) {
    const std::string file = dict + "\\not a folder.txt";
    vl::test::WriteText(file, "a file");
    std::vector<std::string> folders = {dict + "\\gone", "\\\\nowhere\\share\\dict", file};
    DWORD drives = GetLogicalDrives();
    for (char d = 'Z'; d >= 'D'; --d)
        if (!(drives & (1u << (d - 'A')))) {
            folders.push_back(std::string(1, d) + ":\\Diktate");
            break;
        }
    Write("NetworkDrive", folders[0]);
    PROCESS_INFORMATION pi = Start("");
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(pi.dwProcessId)) != nullptr; }, 60000));
    SetWindowPos(main, nullptr, 700, 560, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(main, ctl::btnAud0)) != FALSE; }, 30000));
    WaitFor([] { return false; }, 300);
    for (const std::string& folder : folders) {
        Write("NetworkDrive", folder);
        Space(main);
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (box = DialogOf(pi.dwProcessId)) != nullptr; }, 20000))
            << "no message about " << folder;
        std::string text = DialogText(box);
        EXPECT_NE(text.find("\"" + folder + "\" cannot be reached"), std::string::npos) << text;
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 10000));
        WaitFor([] { return false; }, 500);
        char counter[32] = {};
        GetPrivateProfileStringA("VLE", "Counter", "", counter, sizeof counter, vltest::kIni);
        EXPECT_STREQ(counter, "0") << folder;
        if (folder != file) {
            EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
        }
    }
    EXPECT_EQ(vl::test::ReadText(file), "a file");
    // Nothing was made beside it.
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dict + "\\*.*").c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string listing;
    do
        if (fd.cFileName[0] != '.') listing += std::string(fd.cFileName) + "\n";
    while (FindNextFileA(h, &fd));
    FindClose(h);
    EXPECT_EQ(listing, "not a folder.txt\n");
    EXPECT_EQ(DialogOf(pi.dwProcessId), nullptr);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

// A dictation folder setting that names a file or a device, from the start:
// the recorder keeps answering, its record key names the folder, and "-q"
// ends it.
TEST_F(ProgramTest, AFolderSettingNamingAFileOrADeviceLeavesTheRecorderAnswering) {
    const std::string file = dict + "\\notes.txt";
    vl::test::WriteText(file, "notes");
    for (const std::string& folder : {file, std::string("NUL"), std::string("COM1")}) {
        Write("NetworkDrive", folder);
        PROCESS_INFORMATION pi = Start("");
        HWND main = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(pi.dwProcessId)) != nullptr; }, 60000)) << folder;
        SetWindowPos(main, nullptr, 700, 560, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The start command (it asks for the folder's list) makes the record key ready.
        ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(GetDlgItem(main, ctl::btnAud0)) != FALSE; }, 30000))
            << "the recorder froze at its start with " << folder;
        DWORD_PTR answer = 0;
        EXPECT_TRUE(SendMessageTimeoutA(main, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer)) << folder;
        Space(main);
        HWND box = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (box = DialogOf(pi.dwProcessId)) != nullptr; }, 20000))
            << "no message about " << folder;
        EXPECT_NE(DialogText(box).find("\"" + folder + "\" cannot be reached"), std::string::npos) << DialogText(box);
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(box); }, 10000)) << folder;
        PROCESS_INFORMATION quit = Start("-q");
        EXPECT_TRUE(WaitForExit(quit.hProcess, 60000)) << folder;
        EXPECT_TRUE(WaitForExit(pi.hProcess, 30000)) << "\"-q\" did not end the recorder with " << folder;
    }
    EXPECT_EQ(vl::test::ReadText(file), "notes");
}

// Two dictations opened from the file manager at once start two copies at
// the same moment: the copy that made the single-instance mutex is the
// recorder and opens its file, the other hands its file over and ends.
TEST_F(ProgramTest, TwoStartsAtOnceLeaveOneRecorderWithItsFile) {
    const std::string files[2] = {dict + "\\eins.wav", dict + "\\zwei.wav"};
    for (const std::string& f : files)
        vl::test::WriteAll(f, vl::test::PcmWave(vl::test::Samples16(11025, [](size_t i) {
                                                    return static_cast<int16_t>((i % 50) * 300);
                                                })));
    // Both copies made first, then let go together.
    PROCESS_INFORMATION copies[2] = {Start(files[0], CREATE_SUSPENDED), Start(files[1], CREATE_SUSPENDED)};
    ASSERT_NE(copies[0].hProcess, nullptr);
    ASSERT_NE(copies[1].hProcess, nullptr);
    ResumeThread(copies[0].hThread);
    ResumeThread(copies[1].hThread);
    auto ended = [&](int i) { return WaitForSingleObject(copies[i].hProcess, 0) == WAIT_OBJECT_0; };
    ASSERT_TRUE(WaitFor([&] { return ended(0) || ended(1); }, 60000)) << "neither copy handed over";
    const int stays = ended(0) ? 1 : 0, ends = 1 - stays;
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return ended(stays) || (main = MainWindowOf(copies[stays].dwProcessId)) != nullptr; },
                        60000));
    ASSERT_FALSE(ended(stays)) << "both copies ended: no recorder runs";
    // The recorder opens its own file; the other file went to the hand-over window.
    const std::string own = stays == 0 ? "eins" : "zwei";
    EXPECT_TRUE(WaitFor([&] { return Text(GetDlgItem(main, ctl::txtPOName)) == own; }, 30000))
        << Text(GetDlgItem(main, ctl::txtPOName));
    EXPECT_EQ(g_handOvers, 1);
    EXPECT_EQ(g_handedOver, LowerCase(files[ends]));
    EXPECT_EQ(DialogOf(copies[stays].dwProcessId), nullptr);
}

}  // namespace

namespace {

// A start with a file whose hand-over fails shows its box and ends when the
// user closes it. That copy is not the recorder: while its box is open, the
// recorder ended meanwhile and started again comes up as usual.
TEST_F(ProgramTest, AStartWhileTheHandOverBoxIsOpenBringsTheRecorderUp) {
    PROCESS_INFORMATION first = Start("");
    HWND main = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (main = MainWindowOf(first.dwProcessId)) != nullptr; }, 60000));
    Write("IPC", "0");  // no hand-over window known
    PROCESS_INFORMATION handing = Start("c:\\x\\other.wav");
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] { return (box = DialogOf(handing.dwProcessId)) != nullptr; }, 60000))
        << "no message box about the file";
    // The user closes the running recorder and starts it again; the box stays open.
    PostMessageA(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitForExit(first.hProcess, 60000)) << "the running recorder did not end";
    PROCESS_INFORMATION again = Start("");
    auto ended = [&] { return WaitForSingleObject(again.hProcess, 0) == WAIT_OBJECT_0; };
    HWND next = nullptr;
    ASSERT_TRUE(WaitFor([&] { return ended() || (next = MainWindowOf(again.dwProcessId)) != nullptr; }, 60000));
    ASSERT_FALSE(ended()) << "the start ended without a window or a word";
    EXPECT_TRUE(IsWindow(box));
    // The box closed, its copy ends; the recorder started again goes on.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitForExit(handing.hProcess, 60000));
    EXPECT_EQ(WaitForSingleObject(again.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(g_handOvers, 0);
    PostMessageA(next, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitForExit(again.hProcess, 60000));
}

}  // namespace
