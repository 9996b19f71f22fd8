// The USB handset and Skype against stand-ins: the vendor's COM library is
// our FakeUSBPhone.dll, registered in the test prefix with regsvr32 under the
// vendor's class id and ProgID, and Skype is our skype.exe in a folder with a
// blank in its name, named by the registry.
#include "recorder/frmUSBPhoneTrap.h"

#include "recorder/ApiSupport.h"
#include "recorder/modRegistry.h"
#include "recorder/modSkype.h"
#include "recorder/modText.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/testing/WindowPump.h"
#include "recorder/vleWindow.h"
#include "soundkernel/libshared/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace vlpc;

using vlfake::FakePath;

DWORD RunAndWait(std::string commandLine) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return DWORD(-1);
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = DWORD(-1);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

// Waits until the process has ended; true when it did within the time.
bool Ended(DWORD pid, DWORD ms = 10000) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return true;
    bool ended = WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

std::string WaitForText(const std::string& path, DWORD ms = 10000) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < ms; Sleep(20)) {
        std::string text = vl::test::ReadText(path);
        if (!text.empty()) return text;
    }
    return "";
}

struct Script {
    HMODULE lib = nullptr;
    void(WINAPI* setHandsets)(int) = nullptr;
    void(WINAPI* raise)(DISPID, long, long) = nullptr;
    int(WINAPI* live)() = nullptr;
    int(WINAPI* sinks)() = nullptr;
    int(WINAPI* releasedWhileFiring)() = nullptr;
};

// Runs the thread's posted messages (the trap's hand-back among them).
void RunMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

struct RecordingHandsetHost : IHandsetHost {
    std::string keys;
    int stops = 0, hides = 0;
    void KeyPress(char key) override { keys += key; }
    void PressStop() override { ++stops; }
    void HideRecorder() override { ++hides; }
};

class Handset : public ::testing::Test {
public:
    static Script s;
    static std::string skypeFolder, skypePath;

    static void SetUpTestSuite() {
        CoInitialize(nullptr);
        ASSERT_EQ(RunAndWait("regsvr32.exe /s \"" + FakePath("usbphone\\FakeUSBPhone.dll") + "\""), 0u);
        // The library the handset object comes from, for its script.
        s.lib = LoadLibraryA(FakePath("usbphone\\FakeUSBPhone.dll").c_str());
        ASSERT_NE(s.lib, nullptr);
        s.setHandsets = reinterpret_cast<decltype(s.setHandsets)>(GetProcAddress(s.lib, "FakePhone_SetHandsets"));
        s.raise = reinterpret_cast<decltype(s.raise)>(GetProcAddress(s.lib, "FakePhone_Raise"));
        s.live = reinterpret_cast<decltype(s.live)>(GetProcAddress(s.lib, "FakePhone_LiveObjects"));
        s.sinks = reinterpret_cast<decltype(s.sinks)>(GetProcAddress(s.lib, "FakePhone_Sinks"));
        s.releasedWhileFiring =
            reinterpret_cast<decltype(s.releasedWhileFiring)>(GetProcAddress(s.lib, "FakePhone_ReleasedWhileFiring"));
        ASSERT_TRUE(s.setHandsets && s.raise && s.live && s.sinks && s.releasedWhileFiring);
        // Skype in a folder whose name holds a blank.
        skypeFolder = vl::test::Here("My Skype");
        CreateDirectoryA(skypeFolder.c_str(), nullptr);
        skypePath = skypeFolder + "\\skype.exe";
        ASSERT_TRUE(CopyFileA(FakePath("skype\\skype.exe").c_str(), skypePath.c_str(), FALSE));
    }
    static void TearDownTestSuite() {
        RunAndWait("regsvr32.exe /s /u \"" + FakePath("usbphone\\FakeUSBPhone.dll") + "\"");
        CoUninitialize();
    }

protected:
    void SetUp() override {
        s.setHandsets(1);
        DeleteFileA((skypeFolder + "\\cmdline.txt").c_str());
        SaveRegString(HKEY_CURRENT_USER, kSkypeKey, kSkypeValue, "");
        SaveRegString(HKEY_LOCAL_MACHINE, kSkypeKey, kSkypeValue, skypePath);
        SetSkypeMessage([this](const std::string& text) { messages.push_back(text); });
    }
    void TearDown() override {
        SetSkypeMessage(nullptr);
        DeleteRegValue(HKEY_CURRENT_USER, kSkypeKey, kSkypeValue);
        DeleteRegValue(HKEY_LOCAL_MACHINE, kSkypeKey, kSkypeValue);
        // A Skype started here ends with the test.
        if (DWORD pid = SkypeProcessId(); pid && pid != GetCurrentProcessId()) {
            StopSkype();
            EXPECT_TRUE(Ended(pid));
        }
    }

    RecordingHandsetHost host;
    std::vector<std::string> messages;
};
Script Handset::s;
std::string Handset::skypeFolder, Handset::skypePath;

TEST_F(Handset, KeysDriveTheRecorderAndHangingUpHandsTheHandsetBackToSkype) {
    EXPECT_TRUE(IsUSBPhoneConnected());
    EXPECT_EQ(s.live(), 0) << "the connection test releases what it made";
    {
        frmUSBPhoneTrap trap(host);
        trap.InitUSBPhone();
        ASSERT_TRUE(trap.Opened());
        ASSERT_TRUE(trap.HasHandset());
        EXPECT_EQ(s.sinks(), 1);
        trap.InitUSBPhone();  // already open: nothing more
        EXPECT_EQ(s.sinks(), 1);

        // Codes the recorder does not act on.
        s.raise(phone::OnPhoneHook, phone::HookOff, 0);
        s.raise(phone::OnPhoneDTMF, 522, 0);
        s.raise(phone::OnPhoneFunc, 770, 0);
        s.raise(phone::OnError, 1, 0);
        EXPECT_EQ(host.keys, "");
        EXPECT_FALSE(trap.HookFlag());

        s.raise(phone::OnPhoneDTMF, 513, 0);  // "1"
        s.raise(phone::OnPhoneDTMF, phone::Dtmf0, 1);
        s.raise(phone::OnPhoneDTMF, phone::DtmfStar, 0);
        s.raise(phone::OnPhoneDTMF, phone::DtmfHash, 0);
        EXPECT_EQ(host.keys, "10*#");
        EXPECT_EQ(host.stops, 0);

        s.raise(phone::OnPhoneHook, phone::HookOn, 0);  // hung up after keying
        // The hand-back waits until the library's event has returned.
        EXPECT_TRUE(trap.HandBackPending());
        EXPECT_TRUE(trap.Opened());
        EXPECT_EQ(host.stops, 0);
        RunMessages();
        EXPECT_FALSE(trap.HandBackPending());
        EXPECT_EQ(s.releasedWhileFiring(), 0) << "the library's object was freed inside its own event";
        EXPECT_EQ(host.stops, 1);
        EXPECT_EQ(host.hides, 1);
        EXPECT_FALSE(trap.Opened());
        EXPECT_EQ(s.sinks(), 0);
        EXPECT_EQ(s.live(), 0) << "the library's objects are released";
        s.raise(phone::OnPhoneDTMF, 513, 0);
        EXPECT_EQ(host.keys, "10*#") << "no events after the hand-back";
    }
    // Skype runs, started by its quoted path and nothing else.
    DWORD pid = SkypeProcessId();
    ASSERT_NE(pid, 0u);
    EXPECT_TRUE(IsProcessAlive(pid));
    EXPECT_EQ(WaitForText(skypeFolder + "\\cmdline.txt"), "\"" + skypePath + "\"");
    EXPECT_TRUE(messages.empty());
    StopSkype();
    EXPECT_TRUE(Ended(pid));
    EXPECT_FALSE(IsProcessAlive(pid));
}

TEST_F(Handset, TheSecondOfTwoHangUpsHandsBack) {
    frmUSBPhoneTrap trap(host);
    trap.InitUSBPhone();
    s.raise(phone::OnPhoneHook, phone::HookOn, 0);
    EXPECT_TRUE(trap.Opened()) << "the first hang-up only arms";
    EXPECT_TRUE(trap.HookFlag());
    s.raise(phone::OnPhoneHook, phone::HookOn, 0);
    RunMessages();
    EXPECT_EQ(s.releasedWhileFiring(), 0);
    EXPECT_FALSE(trap.Opened());
    EXPECT_EQ(host.stops, 1);
    EXPECT_EQ(host.keys, "");
    EXPECT_NE(SkypeProcessId(), 0u);
    // Opened again: the flag starts clear.
    trap.InitUSBPhone();
    EXPECT_FALSE(trap.HookFlag());
}

TEST_F(Handset, WithoutAHandsetNoEventsArrive) {
    s.setHandsets(0);
    EXPECT_FALSE(IsUSBPhoneConnected());
    frmUSBPhoneTrap trap(host);
    trap.InitUSBPhone();
    EXPECT_TRUE(trap.Opened());
    EXPECT_FALSE(trap.HasHandset());
    s.raise(phone::OnPhoneDTMF, 513, 0);
    EXPECT_EQ(host.keys, "");
    s.setHandsets(2);
    EXPECT_TRUE(IsUSBPhoneConnected());
}

TEST_F(Handset, TheNewDictationKeyStopsARunningSkypeAndOpensTheHandset) {
    ASSERT_TRUE(StartSkype());
    DWORD started = SkypeProcessId();
    ASSERT_FALSE(WaitForText(skypeFolder + "\\cmdline.txt").empty());
    frmUSBPhoneTrap trap(host);
    TakeHandsetFromSkype(trap, 0);
    EXPECT_TRUE(Ended(started));
    EXPECT_TRUE(trap.Opened());
    EXPECT_TRUE(trap.HasHandset());
}

TEST_F(Handset, SkypesProgramComesFromTheRegistry) {
    struct Case {
        std::string user, machine, found;
    } cases[] = {
        {"", skypePath, skypePath},                      // empty under the user: the machine's
        {skypePath, "C:\\nowhere\\skype.exe", skypePath},
        {"C:\\nowhere\\skype.exe", "", ""},
        {"\"" + skypePath + "\" /secret", "", ""},       // text around the path is no path
        {skypeFolder, "", ""},                           // a folder is no program
    };
    for (const Case& c : cases) {
        SaveRegString(HKEY_CURRENT_USER, kSkypeKey, kSkypeValue, c.user);
        SaveRegString(HKEY_LOCAL_MACHINE, kSkypeKey, kSkypeValue, c.machine);
        EXPECT_EQ(SkypeProgramPath(), c.found) << c.user << " | " << c.machine;
    }
    EXPECT_FALSE(StartSkype());
    EXPECT_EQ(messages, (std::vector<std::string>{"Es konnte keine Skype-Installation gefunden werden!"}));
}

TEST_F(Handset, ProcessesAreFoundByTheirProgramsName) {
    std::string own = FileNameOf(ProgramPath());
    EXPECT_EQ(FindProcessByPath("nosuch.exe", true), 0u);
    EXPECT_EQ(SkypeProcessId(), 0u);
    EXPECT_EQ(FindProcessByPath(own, true), GetCurrentProcessId());
    EXPECT_EQ(FindProcessByPath(UpperCase(own), true), GetCurrentProcessId());
    // Only the whole name counts.
    EXPECT_EQ(FindProcessByPath(own.substr(3), true), 0u);
    EXPECT_EQ(FindProcessByModules(own), GetCurrentProcessId());
    EXPECT_EQ(FindProcessByModules(own.substr(3)), 0u);
    FindProcessByPath("nosuch.exe", true);  // leaves no process for the tear-down to stop

    HWND w = CreateWindowA("STATIC", "top", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND found = FindWindowOfProcess(GetCurrentProcessId());
    ASSERT_NE(found, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(found, &pid);
    EXPECT_EQ(pid, GetCurrentProcessId());
    EXPECT_EQ(GetParent(found), nullptr);
    EXPECT_EQ(FindWindowOfProcess(0x7FFFFFF0), nullptr);
    DestroyWindow(w);
    EXPECT_FALSE(IsWindowsNT());
    EXPECT_FALSE(IsProcessAlive(0x7FFFFFF0));
}

TEST_F(Handset, TheLibraryIsInstalledWhenItsFileIsThere) {
    std::string lib = USBPhoneLibraryPath();
    EXPECT_FALSE(IsUSBPhoneApiInstalled());
    std::string folder = FolderOf(lib);
    CreateDirectoryA(FolderOf(folder).c_str(), nullptr);
    CreateDirectoryA(folder.c_str(), nullptr);
    vl::test::WriteText(lib, "library");
    EXPECT_TRUE(IsUSBPhoneApiInstalled());
    DeleteFileA(lib.c_str());
    RemoveDirectoryA(folder.c_str());
    RemoveDirectoryA(FolderOf(folder).c_str());
}

// The whole path on the main window: the handset on at start-up, the
// new-dictation key takes it from Skype, its keys record, and the hang-up
// stops the recorder, hides the window and starts Skype again.
class HandsetWindow : public vltest::RecorderTest {
protected:
    static void SetUpTestSuite() { Handset::SetUpTestSuite(); }
    static void TearDownTestSuite() { Handset::TearDownTestSuite(); }
    void SetUp() override {
        RecorderTest::SetUp();
        Handset::s.setHandsets(1);
        library = USBPhoneLibraryPath();
        CreateDirectoryA(FolderOf(FolderOf(library)).c_str(), nullptr);
        CreateDirectoryA(FolderOf(library).c_str(), nullptr);
        vl::test::WriteText(library, "library");
        SaveRegString(HKEY_CURRENT_USER, kSkypeKey, kSkypeValue, Handset::skypePath);
        dir = folder + "\\handset";
        CreateDirectoryA(dir.c_str(), nullptr);
        WriteKey(ini::NetworkDrive, dir);
    }
    void TearDown() override {
        window.reset();
        DeleteFileA(library.c_str());
        RemoveDirectoryA(FolderOf(library).c_str());
        RemoveDirectoryA(FolderOf(FolderOf(library)).c_str());
        DeleteRegValue(HKEY_CURRENT_USER, kSkypeKey, kSkypeValue);
        if (DWORD pid = SkypeProcessId(); pid && pid != GetCurrentProcessId()) {
            StopSkype();
            EXPECT_TRUE(Ended(pid));
        }
        RecorderTest::TearDown();
    }
    // Runs the main window's messages, with its key filter, until done()
    // holds (a generous bound).
    bool PumpWindowUntil(const std::function<bool()>& done) {
        return vlpc::test::PumpWindowUntil(window.get(), done, 30000);
    }
    void Load() {
        window = std::make_unique<vleWindow>();
        ASSERT_TRUE(window->Create(GetModuleHandleA(nullptr)));
        ASSERT_EQ(window->Form_Load({false, false, false, false}), StartAction::Continue);
        OneShot.SetEnabled(false);
        vlpc::test::PumpWindow(window.get(), 100);
    }

    std::string library, dir;
    std::unique_ptr<vleWindow> window;
};

TEST_F(HandsetWindow, TheHandsetIsOnlyUsedWhenChosenAndConnected) {
    WriteKey(ini::USBPhone, "0");
    Load();
    EXPECT_FALSE(window->USBPhoneOn());
    window.reset();
    WriteKey(ini::USBPhone, "True");
    Handset::s.setHandsets(0);
    Load();
    EXPECT_FALSE(window->USBPhoneOn()) << "no handset connected";
}

TEST_F(HandsetWindow, KeyingAndHangingUpDriveTheRecorder) {
    WriteKey(ini::USBPhone, "True");
    Load();
    ASSERT_TRUE(window->USBPhoneOn());
    ASSERT_TRUE(StartSkype());
    DWORD skype = SkypeProcessId();
    ASSERT_FALSE(WaitForText(Handset::skypeFolder + "\\cmdline.txt").empty());

    SendMessageA(window->Handle(), WM_COMMAND, MAKEWPARAM(ctl::cmdNEW, BN_CLICKED),
                 reinterpret_cast<LPARAM>(window->Control(ctl::cmdNEW)));
    EXPECT_TRUE(Ended(skype)) << "the running Skype is stopped";
    ASSERT_NE(window->Handset(), nullptr);
    EXPECT_TRUE(window->Handset()->Opened());

    Handset::s.raise(phone::OnPhoneDTMF, 513, 0);  // "1": a new dictation records
    EXPECT_TRUE(PumpWindowUntil([] { return vle.TakeActive; })) << kernel.Commands();
    EXPECT_FALSE(vle.CurrentSoundFile.empty());

    kernel.SetState(rsRecording);
    kernel.ClearLog();
    Handset::s.raise(phone::OnPhoneHook, phone::HookOn, 0);
    // The hand-back runs once the library's event has returned.
    ASSERT_TRUE(PumpWindowUntil([&] { return !window->Handset()->HandBackPending(); }));
    EXPECT_EQ(Handset::s.releasedWhileFiring(), 0);
    // The stop key paused the take: its two "pause" verbs, each code 3 with
    // the dictation's path (the scripted kernel goes on recording, so the
    // second one is sent too).
    EXPECT_EQ(kernel.Commands(), "3 3") << "the stop key paused the take";
    for (const vlfake::FakeCall& c : kernel.CommandCalls()) EXPECT_EQ(std::string(c.text), vle.CurrentSoundFile);
    EXPECT_FALSE(IsWindowVisible(window->Handle()));
    EXPECT_FALSE(window->Handset()->Opened());
    EXPECT_NE(SkypeProcessId(), skype);
    EXPECT_TRUE(IsProcessAlive(SkypeProcessId())) << "Skype runs again";
}

// Hanging up while a kernel command waits (the keypad's go-to-the-end): the
// stop it brings is carried out after that command, not inside it, where the
// kernel would refuse it and the take would run on.
TEST_F(HandsetWindow, AHangUpDuringAKernelCommandStopsAfterIt) {
    WriteKey(ini::USBPhone, "True");
    Load();
    ASSERT_TRUE(window->USBPhoneOn());
    SendMessageA(window->Handle(), WM_COMMAND, MAKEWPARAM(ctl::cmdNEW, BN_CLICKED),
                 reinterpret_cast<LPARAM>(window->Control(ctl::cmdNEW)));
    ASSERT_NE(window->Handset(), nullptr);
    Handset::s.raise(phone::OnPhoneDTMF, 513, 0);  // "1": a new dictation records
    ASSERT_TRUE(PumpWindowUntil([] { return vle.TakeActive; })) << kernel.Commands();
    kernel.SetState(rsRecording);
    kernel.ClearLog();
    // The hang-up's hand-back waits in the queue as the key's command begins.
    Handset::s.raise(phone::OnPhoneHook, phone::HookOn, 0);
    ASSERT_TRUE(window->Handset()->HandBackPending());
    kernel.SetPumping(1);
    SendMessageA(window->Handle(), WM_COMMAND, MAKEWPARAM(ctl::btnAud0 + pad::ToEnd, BN_CLICKED),
                 reinterpret_cast<LPARAM>(window->Control(ctl::btnAud0 + pad::ToEnd)));
    kernel.SetPumping(0);
    EXPECT_FALSE(window->Handset()->HandBackPending()) << "the hand-back did not come during the command";
    EXPECT_EQ(kernel.Commands(), "20 7");
    EXPECT_EQ(kernel.Refused(), "") << "the stop ran inside the command";
    ASSERT_TRUE(PumpWindowUntil([&] { return !IsWindowVisible(window->Handle()); }));
    // The stop key's two pauses, after the command.
    EXPECT_EQ(kernel.Commands(), "20 7 3 3");
    EXPECT_EQ(kernel.Refused(), "");
    EXPECT_FALSE(window->Handset()->Opened());
}

TEST_F(HandsetWindow, ThePanelOffersTheConnectedHandsetAndSharesTheWindowsFlag) {
    WriteKey(ini::USBPhone, "True");
    Load();
    ASSERT_TRUE(window->USBPhoneOn());
    window->OptionsCommand();
    frmOptions* panel = window->Options();
    ASSERT_TRUE(panel && panel->Loaded());
    EXPECT_TRUE(panel->Shown(OptEntry::mnuUSBPhone)) << "the handset software is installed and a handset connected";
    EXPECT_TRUE(panel->Checked(OptEntry::mnuUSBPhone));
    EXPECT_EQ(panel->RecordDeviceName(), kUsbPhoneDeviceName);

    panel->OnMenu(OptEntry::mnuUSBPhone);  // off
    EXPECT_EQ(ReadKey(ini::USBPhone), "0");
    EXPECT_FALSE(window->USBPhoneOn()) << "the window follows the panel";
    EXPECT_FALSE(panel->UsbPhoneOn());
    panel->OnMenu(OptEntry::mnuUSBPhone);  // on again
    EXPECT_TRUE(window->USBPhoneOn());
    window->HideOptionsPanel();
}

}  // namespace
