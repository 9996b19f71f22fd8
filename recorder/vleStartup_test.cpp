/*
 * Tests the start-up rules with tables of inputs: process-entry matching and a live process scan,
 * the start decision, hand-over window parsing, stored sizes and size texts, and the failure
 * message. A further case hands a file to a window whose thread never answers. That case runs a
 * helper thread that owns the window and blocks until the test releases it.
 */
#include "recorder/vleStartup.h"

#include "recorder/ApiSupport.h"
#include "recorder/clsCommand.h"

#include <gtest/gtest.h>

using namespace vlpc;

TEST(Startup, ProcessEntriesMatchTheProgramNameExactly) {
    struct Case {
        const char* entry;
        bool own;
    } cases[] = {
        {"VLPC.exe", true},       {"vlpc.EXE", true},          {"C:\\x\\VLPC.exe", true},
        {"VLPC.exe]extra", true}, {"myVLPC.exe", false},       {"VLPC.exe.bak", false},
        {"vle.exe", false},       {"", false},
    };
    // Each entry is checked against one fixed program path; only the bare file name may match, so
    // prefixes, text after the extension and empty text fail.
    for (const Case& c : cases) EXPECT_EQ(IsOwnProgramEntry(c.entry, "C:\\prog\\VLPC.exe"), c.own) << c.entry;
    // This test program is running, and it is the only copy of itself.
    EXPECT_EQ(ScanForOtherInstance(ProgramPath(), GetCurrentProcessId()), ScanResult::NoneFound);
    // Seen from another process id, this program is a running copy.
    EXPECT_EQ(ScanForOtherInstance(ProgramPath(), GetCurrentProcessId() + 4), ScanResult::OtherRunning);
}

TEST(Startup, SecondInstanceRunsQuitAndHandOverBeforeItEnds) {
    struct Case {
        StartFacts facts;
        StartAction want;
    } cases[] = {
        {{false, true, "c:\\a.wav", false}, StartAction::Continue},
        {{false, false, "", true}, StartAction::Continue},
        {{true, true, "c:\\a.wav", false}, StartAction::ClosePrevAndExit},
        {{true, false, "c:\\a.wav", false}, StartAction::HandOverAndExit},
        {{true, false, "", true}, StartAction::ActivateAndExit},
        {{true, false, "", false}, StartAction::Exit},  // "new" only: nothing to hand on
    };
    for (const Case& c : cases) EXPECT_EQ(DecideStart(c.facts), c.want);
}

TEST(Startup, IpcHandleIsHexadecimalOrNothing) {
    EXPECT_EQ(ParseIpcHandle("1A2b"), reinterpret_cast<HWND>(0x1A2B));
    EXPECT_EQ(ParseIpcHandle(" 10 "), reinterpret_cast<HWND>(0x10));
    // Zero parses but maps to a null handle; "12 34" fails because text remains after the digits.
    EXPECT_EQ(ParseIpcHandle("0"), nullptr);
    EXPECT_EQ(ParseIpcHandle("zz"), nullptr);
    EXPECT_EQ(ParseIpcHandle("12 34"), nullptr);
}

// A window whose thread answers no messages: the hand-over gives up on it
// instead of hanging the second start.
struct HungWindow {
    // Manual-reset events that start unsignalled, so each stays signalled once set, whatever order
    // the waits come in.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HWND wnd = nullptr;
    static DWORD WINAPI Run(LPVOID p) {
        auto* h = static_cast<HungWindow*>(p);
        // The window belongs to this helper thread, so messages sent to it wait on a thread that
        // blocks below.
        h->wnd = CreateWindowExA(0, "EDIT", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetEvent(h->ready);
        WaitForSingleObject(h->release, INFINITE);  // runs no messages meanwhile
        DestroyWindow(h->wnd);
        return 0;
    }
};

TEST(Startup, HandOverToAHungWindowEnds) {
    HungWindow h;
    HANDLE thread = CreateThread(nullptr, 0, HungWindow::Run, &h, 0, nullptr);
    // The window handle is read only after ready is set, so wnd is filled in by then.
    ASSERT_EQ(WaitForSingleObject(h.ready, 30000), WAIT_OBJECT_0);
    EXPECT_FALSE(HandOverToRunningRecorder(h.wnd, "c:\\a.wav", 500));
    // Released only after the hand-over returned, so the window stayed unanswering throughout; the
    // thread then destroys its own window and ends.
    SetEvent(h.release);
    WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    CloseHandle(h.ready);
    CloseHandle(h.release);
}

TEST(Startup, StoredSizesAndPauses) {
    EXPECT_EQ(StoredSize("-1"), -1);
    EXPECT_EQ(StoredSize("4215"), 4215);
    EXPECT_EQ(StoredSize(" 4215 "), 4215);
    EXPECT_EQ(StoredSize("42x"), -1);
    EXPECT_EQ(StoredSize("4215.5"), -1);
    EXPECT_EQ(StoredSize(""), -1);
    EXPECT_EQ(SizeText(4215), "4215");
    EXPECT_EQ(SizeText(2147.5), "2147.5");
    // The pauses end (they wait on a steady clock); no timing is asserted.
    ShortPause();
    TinyPause();
}

TEST(Startup, AFailedHandOverNamesTheFile) {
    EXPECT_EQ(vlpc::HandOverFailedText("c:\\x\\other.wav", false),
              "The running recorder cannot be reached. This file was not handed over:\r\nc:\\x\\other.wav");
    EXPECT_NE(vlpc::HandOverFailedText("c:\\x\\other.wav", true).find("nicht übergeben:\r\nc:\\x\\other.wav"),
              std::string::npos);
}
