// The hidden text boxes of a server and a client set in one thread exchange
// real WM_SETTEXT messages; the settings live in a file of the test's own.
#include "messaging/PeerThread.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <future>
#include <thread>
#include <vector>

#include "messaging/modGlobal.h"
#include "messaging/modHelper.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/SettingsFile.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"

using namespace vlmsg;

namespace {

// The test's own settings file in the current folder, so VEROLAN.INI is never touched.
std::string TestIni() {
    char dir[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, dir);
    return std::string(dir) + "\\messaging_test.ini";
}

// Copies of both sides pointed at the test file; the file is deleted so each test starts with no
// settings.
struct Sides {
    // Declared first, so its c_str is valid when the constructor body points the sides at it.
    std::string ini = TestIni();
    MessagingSide client = ClientSide;
    MessagingSide server = ServerSide;
    Sides() {
        client.settingsFile = ini.c_str();
        server.settingsFile = ini.c_str();
        DeleteFileA(ini.c_str());
    }
};

struct Listener : PeerListener {
    // Copies, so each entry keeps the record as it was at that event even after later messages
    // overwrite it.
    std::vector<clsMessage> heard;  // the record as each event saw it
    PeerThread* thread = nullptr;
    std::function<void()> also;
    void OnMessage() override {
        heard.push_back(thread->Record());
        if (also) also();
    }
};

std::string BoxText(PeerThread* t) {
    char text[256] = {};
    GetWindowTextA(static_cast<HWND>(t->TextBox()), text, sizeof text);
    return text;
}

// Both sets live in the test's thread, so a message sent to either box is handled before
// SendPeerMessage returns.
class PeerThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = PeerThread::Acquire(sides.server);
        client = PeerThread::Acquire(sides.client);
        ASSERT_TRUE(server && client);
        serverEar.thread = server;
        clientEar.thread = client;
        server->Subscribe(&serverEar);
        client->Subscribe(&clientEar);
    }
    void TearDown() override {
        // The comma operator keeps unsubscribe and release under the one null check; tests that
        // release a set themselves set the pointer to null.
        if (server) server->Unsubscribe(&serverEar), server->Release();
        if (client) client->Unsubscribe(&clientEar), client->Release();
    }
    Sides sides;
    PeerThread* server = nullptr;
    PeerThread* client = nullptr;
    Listener serverEar, clientEar;
};

TEST_F(PeerThreadTest, ServerReportReachesTheClientOnceAndTheBoxIsCleared) {
    clsMessage& r = server->Record();
    r.FileName = "C:\\a.wav";
    r.GUI = "X";
    r.FileLength = 5;
    r.FileSize = 1234;
    client->Record().GUI = "set by the host";
    // Empty entries around the handle are skipped, so only the one box is sent to.
    std::string list = "##" + client->TextBoxHandle() + "####";
    ASSERT_EQ(SendPeerMessage(server->Api(), list, "", VLE_FileClosed, r), S_OK);
    ASSERT_EQ(clientEar.heard.size(), 1u);
    EXPECT_EQ(clientEar.heard[0].Action, VLE_FileClosed);
    EXPECT_EQ(clientEar.heard[0].FileName, "C:\\a.wav");
    // The host's GUI on the client is overwritten because every message replaces the whole record.
    EXPECT_EQ(client->Record().GUI, "X");  // every message replaces the record
    EXPECT_EQ(client->Record().FileSize, 1234);
    // The box is empty again after the message was handled.
    EXPECT_EQ(BoxText(client), "");
    EXPECT_TRUE(serverEar.heard.empty());
}

TEST_F(PeerThreadTest, ClientLoadRequestReachesTheServer) {
    client->Record().GUI = "G";
    // Leading and trailing spaces of the file name are gone by the time the server's record is
    // filled, as FileName shows.
    ASSERT_EQ(SendPeerMessage(client->Api(), server->TextBoxHandle(), "  C:\\d.wav ", VLE_FileLoad, client->Record()),
              S_OK);
    ASSERT_EQ(serverEar.heard.size(), 1u);  // the box's own clearing raises nothing
    EXPECT_EQ(serverEar.heard[0].Action, VLE_FileLoad);
    EXPECT_EQ(serverEar.heard[0].FileName, "C:\\d.wav");
    EXPECT_EQ(serverEar.heard[0].GUI, "G");
    EXPECT_EQ(BoxText(server), "");
}

TEST_F(PeerThreadTest, OnlyLiveTextBoxesOfThePeerAreSentTo) {
    // An EDIT window of the wrong class, which must not be written to.
    HWND plainEdit = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Destroyed at once, so its handle names no live window.
    HWND gone = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    std::string c = client->TextBoxHandle();
    // Lists the foreign box, the dead handle, the sender's own box, and the client box three
    // times, the last with spaces around it.
    std::string list = HandleText(reinterpret_cast<uintptr_t>(plainEdit)) + "##" +
                       HandleText(reinterpret_cast<uintptr_t>(gone)) + "##" + server->TextBoxHandle() + "##" + c +
                       "##" + c + "## " + c + " ";
    server->Record().FileName = "F";
    ASSERT_EQ(SendPeerMessage(server->Api(), list, "", VLE_SendMail, server->Record()), S_OK);
    char text[64] = {};
    GetWindowTextA(plainEdit, text, sizeof text);
    EXPECT_STREQ(text, "");                    // a foreign window hears nothing
    EXPECT_TRUE(serverEar.heard.empty());      // nor does the sender's own side
    // Each listed copy of the client box leads to one message in total.
    EXPECT_EQ(clientEar.heard.size(), 1u);     // one box, one message, however often listed
    DestroyWindow(plainEdit);
}

TEST_F(PeerThreadTest, AnEntryThatIsNoNumberStopsTheListAfterServingTheEntriesBefore) {
    Sides other;
    // A separate MessagingSide object, so Acquire builds a second client set in this thread
    // instead of reusing the first.
    other.client.formClass = "VLEClientFormB";  // a second client set of this thread
    PeerThread* second = PeerThread::Acquire(other.client);
    ASSERT_TRUE(second);
    Listener secondEar;
    secondEar.thread = second;
    second->Subscribe(&secondEar);
    // The bad entry sits between two good ones: the first is served, the last is never reached.
    std::string list = client->TextBoxHandle() + "##12x##" + second->TextBoxHandle();
    EXPECT_EQ(SendPeerMessage(server->Api(), list, "", VLE_FileClosed, server->Record()), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(clientEar.heard.size(), 1u);
    // Nothing after the bad entry was sent.
    EXPECT_TRUE(secondEar.heard.empty());
    second->Unsubscribe(&secondEar);
    second->Release();
}

TEST_F(PeerThreadTest, AHandlerMayLetGoOfTheThreadsLastObject) {
    PeerThread* extra = PeerThread::Acquire(sides.client);
    // Acquiring the same side object again returns the existing set with one more reference.
    ASSERT_EQ(extra, client);  // one set per side and thread
    client->Unsubscribe(&clientEar);
    client->Release();
    // Now `extra` holds the only reference; the handler drops it mid-message.
    Listener dropper;
    dropper.thread = extra;
    // Drops the last reference from inside the event; TextChanged's own reference keeps the set
    // alive until it has cleared the box.
    dropper.also = [&] {
        extra->Unsubscribe(&dropper);
        extra->Release();
    };
    extra->Subscribe(&dropper);
    HWND box = static_cast<HWND>(extra->TextBox());
    // TearDown must not release the set this test already released.
    client = nullptr;
    ASSERT_EQ(SendPeerMessage(server->Api(), HandleText(reinterpret_cast<uintptr_t>(box)), "", VLE_FileClosed,
                              server->Record()),
              S_OK);
    EXPECT_EQ(dropper.heard.size(), 1u);
    // The set and its form went away with the last reference, taking the box window with them.
    EXPECT_FALSE(IsWindow(box));  // the set went with its last object
}

TEST_F(PeerThreadTest, EachThreadHasItsOwnSetAndMessagesReachItsLoop) {
    std::promise<std::string> published;
    std::vector<clsMessage> heard;
    DWORD workerId = 0;
    std::thread worker([&] {
        // Read later by the main thread to post WM_QUIT to this thread.
        workerId = GetCurrentThreadId();
        PeerThread* own = PeerThread::Acquire(sides.server);
        Listener ear;
        ear.thread = own;
        own->Subscribe(&ear);
        MSG m;
        // PostThreadMessageA below fails for a thread that has no message queue yet.
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists before anyone posts
        published.set_value(own->TextBoxHandle());
        while (GetMessageA(&m, nullptr, 0, 0) > 0) DispatchMessageA(&m);
        // Copied before Release, since the listener and the set end with this thread.
        heard = ear.heard;
        own->Unsubscribe(&ear);
        own->Release();
    });
    std::string workerBox = published.get_future().get();
    // Same side object, other thread: Acquire looks only at the calling thread's list.
    EXPECT_NE(workerBox, server->TextBoxHandle());  // same side, other thread: a set of its own
    client->Record().GUI = "G";
    // Sent synchronously: the worker's loop has handled it when the call returns.
    EXPECT_EQ(SendPeerMessage(client->Api(), workerBox, "C:\\t.wav", VLE_FileLoad, client->Record()), S_OK);
    // Ends the worker's GetMessageA loop so the thread can be joined.
    PostThreadMessageA(workerId, WM_QUIT, 0, 0);
    worker.join();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].FileName, "C:\\t.wav");
    EXPECT_TRUE(serverEar.heard.empty());
}

// Records box and open requests instead of showing a window or starting a program.
class FakeStarter : public ProgramStarter {
public:
    std::vector<std::string> calls;
    void ShowNotFound(void*, const std::string& text, const std::string& title) override {
        calls.push_back("box:" + text + "|" + title);
    }
    void Open(void*, const std::string& program, const std::string& parameters) override {
        calls.push_back("open:" + program + "|" + parameters);
    }
};

// The settings file on a full disk, one block long, the device section
// last: the server's handle is not stored and the file stays as it was; the
// write says so. With room again it is stored and the device section stays.
TEST(clsApiTest, AWriteOnAFullDiskLeavesTheSettingsFileAsItWas) {
    const std::string folder = vl::test::FreshFolder("full");
    // A small test disk; Fill and Free take away and give back its free space.
    vl::test::TestDisk disk(folder, 64);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    const std::string ini = folder + "\\VEROLAN.INI";
    const std::string before = vl::test::SettingsOfOneBlock("[VLE]\r\nServerHWND=1234\r\n");
    vl::test::WriteText(ini, before);
    // The file was written before the disk filled, so it exists with its one block.
    ASSERT_TRUE(disk.Fill());
    MessagingSide side = ServerSide;
    side.settingsFile = ini.c_str();
    clsApi api(side);
    // WriteSetting reports false when the value could not be stored.
    EXPECT_FALSE(api.WriteSetting("VLE", "ServerHWND", "9876543"));
    // The default is returned although storing it back fails.
    EXPECT_EQ(api.ReadSetting("VLE", "PlayerName", "vle.exe", true), "vle.exe");  // its write-back fails as well
    // The file on disk is byte for byte what it was before the failed writes.
    EXPECT_EQ(vl::test::ReadText(ini), before);

    ASSERT_TRUE(disk.Free());
    EXPECT_TRUE(api.WriteSetting("VLE", "ServerHWND", "9876543"));
    EXPECT_EQ(api.ReadSetting("VLE", "ServerHWND", "", false), "9876543");
    // Another section of the file survives the rewrite that stored the handle.
    EXPECT_EQ(api.ReadSetting("VL2000", "FSPort", "", false), "513");
}

TEST(clsApiTest, SettingsAndProgramStartGoThroughTheConfiguredFolderOnly) {
    Sides sides;
    clsApi api(sides.client);
    // A missing key with an empty default reads as "".
    EXPECT_EQ(api.ReadSetting("VLE", "Nothing", "", true), "");
    EXPECT_EQ(api.ReadSetting("VLE", "PlayerName", "vle.exe", false), "vle.exe");
    char raw[64] = {};
    GetPrivateProfileStringA("VLE", "PlayerName", "", raw, sizeof raw, sides.ini.c_str());
    EXPECT_STREQ(raw, "");  // no write-back asked
    EXPECT_EQ(api.ReadSetting("VLE", "PlayerName", "vle.exe", true), "vle.exe");
    GetPrivateProfileStringA("VLE", "PlayerName", "", raw, sizeof raw, sides.ini.c_str());
    EXPECT_STREQ(raw, "vle.exe");  // the default became a stored value

    char dir[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, dir);
    api.WriteSetting("VLE", "VLELocalPath", dir);
    std::string player = std::string(dir) + "\\vle.exe";
    DeleteFileA(player.c_str());

    FakeStarter fake;
    // Swaps in the fake for the process; the previous starter is put back before the checks below.
    ProgramStarter* before = SetProgramStarter(&fake);
    EXPECT_FALSE(api.IsPlayerPresent());
    // With no player file, the call still succeeds but only shows the not-found box, the first
    // recorded call.
    EXPECT_EQ(api.LaunchProgram(nullptr, "C:\\x.wav", "A", true), S_OK);
    HANDLE h = CreateFileA(player.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(api.IsPlayerPresent());  // seen at once, nothing cached
    // With the file present, the second call opens the player, the second recorded call.
    EXPECT_EQ(api.LaunchProgram(nullptr, "C:\\x.wav", "A", true), S_OK);
    // A configured name that leads out of the folder starts nothing.
    api.WriteSetting("VLE", "PlayerName", "..\\vle.exe");
    EXPECT_EQ(api.LaunchProgram(nullptr, "C:\\x.wav", "A", true), E_INVALIDARG);
    // A file name holding "###" is refused as well.
    EXPECT_EQ(api.LaunchProgram(nullptr, "C:\\x.wav###-q", "A", false), E_INVALIDARG);
    api.WriteSetting("VLE", "PlayerName", "vle.exe");
    // A relative folder is refused before anything starts.
    api.WriteSetting("VLE", "VLELocalPath", "relative\\folder");  // would depend on the current folder
    EXPECT_EQ(api.LaunchProgram(nullptr, "C:\\x.wav", "A", true), E_INVALIDARG);
    api.WriteSetting("VLE", "VLELocalPath", "\\\\server\\share");
    // A UNC folder is accepted and joined with the player name by a backslash.
    EXPECT_EQ(api.ProgramPath(true), "\\\\server\\share\\vle.exe");
    SetProgramStarter(before);
    DeleteFileA(player.c_str());

    // The two recorded calls come only from the first two launches; every refused launch started
    // nothing.
    ASSERT_EQ(fake.calls.size(), 2u);
    // The box shows the full player path, titled with the side's messageBoxTitle.
    EXPECT_EQ(fake.calls[0], "box:File not found: " + player + "|VLEClient");
    // The parameters join the file, "gui:" with the GUI, and "extern", each separated by "###".
    EXPECT_EQ(fake.calls[1], "open:" + player + "|C:\\x.wav###gui:A###extern");
}

}  // namespace

// A peer in another process that stops answering is given up on: the sender
// goes on instead of hanging with it.
TEST(clsApiTest, AHungPeerInAnotherProcessDoesNotHoldUpTheSender) {
    // Uses the test's own settings file and the client side, whose peer class the helper process
    // creates its box with.
    Sides sides;
    char dir[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, dir);
    std::string handleFile = std::string(dir) + "\\hung_peer.txt";
    DeleteFileA(handleFile.c_str());
    char exe[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string peer = exe;
    peer = peer.substr(0, peer.find_last_of('\\') + 1) + "messaging_hung_peer.exe";
    // The helper gets the box class to create and the file to write its box handle into.
    std::string cmd = "\"" + peer + "\" " + sides.client.peerTextBoxClass + " \"" + handleFile + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    std::string handle;
    // Polls every 50 ms, up to 600 times, until the handle is written, stopping early if the
    // helper exits.
    for (int i = 0; i < 600 && handle.empty(); ++i) {
        if (WaitForSingleObject(pi.hProcess, 50) == WAIT_OBJECT_0) break;
        HANDLE f = CreateFileA(handleFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) continue;
        char buf[32] = {};
        DWORD got = 0;
        ReadFile(f, buf, sizeof buf - 1, &got, nullptr);
        CloseHandle(f);
        handle = buf;
    }
    ASSERT_FALSE(handle.empty());
    clsApi api(sides.client);
    // The handle is read as a decimal number; SendText reports failure instead of waiting on the
    // hung peer.
    EXPECT_FALSE(api.SendText(std::strtoul(handle.c_str(), nullptr, 10), "loadfile:C:\\a.wav"));
    // The helper does not end by itself, so it is terminated before its handles and the file are
    // cleaned up.
    TerminateProcess(pi.hProcess, 0);
    WaitForSingleObject(pi.hProcess, 10000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    DeleteFileA(handleFile.c_str());
}
