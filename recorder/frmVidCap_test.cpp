// The webcam window against the stand-in capture library with a scripted
// camera, and against the platform's own capture library, which has no
// camera here.
#include "recorder/frmVidCap.h"

#include "recorder/ApiSupport.h"
#include "recorder/modIni.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/testing/WindowPump.h"

namespace {

using namespace vlpc;

// The DLL's exports FakeCap_SetCamera and FakeCap_Counts script the camera and report what the
// driver saw.
std::string FakeCapturePath() { return vlfake::FakePath("capture\\FakeCapture.dll"); }

// Runs messages until done holds, and returns false if it never does within the helper's limit.
bool PumpUntil(const std::function<bool()>& done) { return vlpc::test::PumpWindowUntil(nullptr, done, 10000); }

// Runs the messages for n ticks of a timer of the grab's interval set now:
// a grab timer still running would have ticked meanwhile (the timer due
// first is served first).
int g_ticks = 0;
void CALLBACK CountTick(HWND, UINT, UINT_PTR, DWORD) { ++g_ticks; }
bool PumpGrabTicks(int n) {
    g_ticks = 0;
    // A thread timer with a callback, so its ticks reach CountTick without any window.
    UINT_PTR timer = SetTimer(nullptr, 0, frmVidCap::kGrabInterval, CountTick);
    bool ticked = timer && PumpUntil([&] { return g_ticks >= n; });
    KillTimer(nullptr, timer);
    return ticked;
}

// Opens the clipboard with no owner just to look at it.
bool ClipboardHasPicture() {
    if (!OpenClipboard(nullptr)) return false;
    bool has = GetClipboardData(CF_BITMAP) != nullptr;
    CloseClipboard();
    return has;
}

// Red of the test pattern's corner block: the number of the frame.
int FrameNumber(HBITMAP picture) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    // The pixel at 2,2 lies inside the corner block.
    COLORREF c = GetPixel(dc, 2, 2);
    SelectObject(dc, old);
    DeleteDC(dc);
    return GetRValue(c);
}

// Records every mode the window sets and the frame number of each picture handed over, then
// deletes the picture, since the host owns it.
struct RecordingHost : IVidCapHost {
    bool webcam = true;
    std::vector<bool> modes;
    std::vector<int> frames;
    bool WebcamChecked() override { return webcam; }
    void SetCaptureMode(bool w) override { modes.push_back(w); }
    void ShowCamPicture(HBITMAP picture) override {
        frames.push_back(FrameNumber(picture));
        DeleteObject(picture);
    }
};

// A snapshot of the library's counters: frames grabbed, dialogs opened and the connected flag.
struct Counts {
    int frames = 0, formatDialogs = 0, sourceDialogs = 0, connected = 0;
};

class Webcam : public vltest::RecorderTest {
protected:
    // Loads the same file that the window's factory will load, so the scripting exports and the
    // driver share one module's state; one camera is present.
    void SetUp() override {
        RecorderTest::SetUp();
        fake = LoadLibraryA(FakeCapturePath().c_str());
        ASSERT_NE(fake, nullptr);
        setCamera = reinterpret_cast<void(WINAPI*)(int)>(GetProcAddress(fake, "FakeCap_SetCamera"));
        counts = reinterpret_cast<void(WINAPI*)(int*, int*, int*, int*)>(GetProcAddress(fake, "FakeCap_Counts"));
        setCamera(1);
        SetCaptureLibrary(FakeCapturePath());
    }
    void TearDown() override {
        // Restoring the default library drops the factory's reference before the test frees its
        // own.
        SetCaptureLibrary("");
        FreeLibrary(fake);
        RecorderTest::TearDown();
    }
    Counts Now() {
        Counts c;
        counts(&c.frames, &c.formatDialogs, &c.sourceDialogs, &c.connected);
        return c;
    }
    // Sends, synchronously, the STN_CLICKED command that a real click on the label would send.
    void Click(frmVidCap& w, int label) {
        SendMessageA(w.Handle(), WM_COMMAND, MAKEWPARAM(label, STN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(w.Handle(), label)));
    }

    HMODULE fake = nullptr;
    void(WINAPI* setCamera)(int) = nullptr;
    void(WINAPI* counts)(int*, int*, int*, int*) = nullptr;
    RecordingHost host;
};

// Covers a start, a running stream, turning webcam mode off, and a stop.
TEST_F(Webcam, TheRunningVideoFeedsTheClipboardAndTheWebcamPicture) {
    frmVidCap w(GetModuleHandleA(nullptr), host);
    ASSERT_TRUE(w.Load());
    ASSERT_NE(w.CaptureWindow(), nullptr);
    EXPECT_EQ(host.modes, (std::vector<bool>{true})) << "a capture window: webcam mode";
    EXPECT_FALSE(w.Running()) << "the video starts stopped";
    EXPECT_TRUE(w.HasBorder(frmVidCap::lblPause));
    EXPECT_EQ(w.StatusText(), "");
    w.Show(true);

    Click(w, frmVidCap::lblPause);
    EXPECT_TRUE(w.Running());
    EXPECT_FALSE(w.HasBorder(frmVidCap::lblPause));
    // Frames every 80 ms, each a new one, in order.
    ASSERT_TRUE(PumpUntil([&] { return host.frames.size() >= 3; })) << host.frames.size() << " frames";
    // Rising numbers show that each picture handed over is a new frame.
    for (size_t i = 1; i < host.frames.size(); ++i) EXPECT_GT(host.frames[i], host.frames[i - 1]);
    // The last picture handed over is the library's newest frame.
    EXPECT_EQ(host.frames.back(), Now().frames);
    EXPECT_TRUE(ClipboardHasPicture());

    // Unchecked webcam entry: the clipboard still fills, the picture stays.
    host.webcam = false;
    size_t shown = host.frames.size();
    int before = Now().frames;
    // Counting the library's frames rather than the host's shows that grabbing goes on.
    EXPECT_TRUE(PumpUntil([&] { return Now().frames >= before + 2; })) << "no grab";
    EXPECT_GT(Now().frames, before);
    EXPECT_EQ(host.frames.size(), shown);
    EXPECT_TRUE(ClipboardHasPicture());

    // Stopping disconnects the driver and clears the clipboard.
    Click(w, frmVidCap::lblPause);
    EXPECT_FALSE(w.Running());
    EXPECT_TRUE(w.HasBorder(frmVidCap::lblPause));
    EXPECT_EQ(Now().connected, 0);
    EXPECT_FALSE(ClipboardHasPicture());
    int stopped = Now().frames;
    // Three grab intervals pass without a new frame, so the timer is really gone.
    ASSERT_TRUE(PumpGrabTicks(3));
    EXPECT_EQ(Now().frames, stopped);
}

// Starts the video, then opens each driver dialog from its label.
TEST_F(Webcam, TheDriversDialogsAnswerAndTheWindowTakesThePicturesSize) {
    frmVidCap w(GetModuleHandleA(nullptr), host);
    ASSERT_TRUE(w.Load());
    Click(w, frmVidCap::lblPause);
    Click(w, frmVidCap::lblSize);
    EXPECT_EQ(Now().formatDialogs, 1);
    EXPECT_FALSE(w.HasBorder(frmVidCap::lblSize)) << "the border marks the open dialog only";
    RECT r, label;
    GetClientRect(w.Handle(), &r);
    // The library's format gives a 320x240 picture, and the borderless window takes that as its
    // client size.
    EXPECT_EQ(r.right, 320);
    EXPECT_EQ(r.bottom, 240);
    for (int id : {frmVidCap::lblPause, frmVidCap::lblSize, frmVidCap::lblSource}) {
        GetWindowRect(GetDlgItem(w.Handle(), id), &label);
        // Maps the label's screen rectangle into client coordinates so it can be compared with the
        // client width.
        MapWindowPoints(nullptr, w.Handle(), reinterpret_cast<POINT*>(&label), 2);
        EXPECT_EQ(label.right, 320) << "label " << id << " sits at the right edge";
    }
    Click(w, frmVidCap::lblSource);
    EXPECT_EQ(Now().sourceDialogs, 1);
    EXPECT_FALSE(w.HasBorder(frmVidCap::lblSource));
    // A dialog does not stop a running video.
    EXPECT_TRUE(w.Running());

    // The recorder's webcam options: connect, source dialog, disconnect.
    Click(w, frmVidCap::lblPause);
    w.SourceDialog();
    EXPECT_EQ(Now().sourceDialogs, 2);
    EXPECT_EQ(Now().connected, 0);
    EXPECT_FALSE(w.Running());
}

TEST_F(Webcam, WhatTheUserCopiedStaysOnTheClipboard) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
    memcpy(GlobalLock(text), "notes", 6);
    GlobalUnlock(text);
    SetClipboardData(CF_TEXT, text);
    CloseClipboard();
    {
        frmVidCap w(GetModuleHandleA(nullptr), host);
        ASSERT_TRUE(w.Load());
        // Stopping, and destroying the window at the end of the scope, must leave text that
        // another owner copied.
        w.SetCaptureConnected(false);
    }
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE kept = GetClipboardData(CF_TEXT);
    std::string back = kept ? static_cast<const char*>(GlobalLock(kept)) : "";
    if (kept) GlobalUnlock(kept);
    CloseClipboard();
    EXPECT_EQ(back, "notes");
}

// With a stored mode, Load never asks the host to change it.
TEST_F(Webcam, AStoredCaptureModeIsKept) {
    WriteKey(ini::WCSS, "SS");
    frmVidCap w(GetModuleHandleA(nullptr), host);
    ASSERT_TRUE(w.Load());
    EXPECT_TRUE(host.modes.empty());
}

TEST_F(Webcam, WithoutACameraTheWindowSaysSoAndNothingHangs) {
    // The library now reports no camera, so connecting fails.
    setCamera(0);
    {
        frmVidCap w(GetModuleHandleA(nullptr), host);
        ASSERT_TRUE(w.Load());
        Click(w, frmVidCap::lblPause);
        EXPECT_FALSE(w.Running());
        EXPECT_TRUE(w.HasBorder(frmVidCap::lblPause));
        EXPECT_EQ(w.StatusText(), "No camera found");
        Click(w, frmVidCap::lblSize);
        Click(w, frmVidCap::lblSource);
        w.SourceDialog();
        // Direct calls must be harmless too: no frames reach the host or the library.
        w.Grab();
        EXPECT_TRUE(host.frames.empty());
        EXPECT_EQ(Now().frames, 0);
    }
    // No capture library at all: no capture window, screenshot mode.
    SetCaptureLibrary(ProgramFolder() + "\\no such capture library.dll");
    {
        frmVidCap w(GetModuleHandleA(nullptr), host);
        ASSERT_TRUE(w.Load());
        EXPECT_EQ(w.CaptureWindow(), nullptr);
        // With no capture window, Load chooses screenshot mode.
        EXPECT_EQ(host.modes.back(), false);
        EXPECT_EQ(w.StatusText(), "No camera found");
        Click(w, frmVidCap::lblPause);
        Click(w, frmVidCap::lblSize);
        w.SourceDialog();
        EXPECT_FALSE(w.Running());
    }
    // The platform's own capture library, with no capture driver here.
    SetCaptureLibrary("");
    {
        frmVidCap w(GetModuleHandleA(nullptr), host);
        ASSERT_TRUE(w.Load());
        Click(w, frmVidCap::lblPause);
        // Waits several grab intervals to show that no timer started.
        ASSERT_TRUE(PumpGrabTicks(3));
        EXPECT_FALSE(w.Running());
        EXPECT_EQ(w.StatusText(), "No camera found");
        EXPECT_TRUE(host.frames.empty());
    }
}

}  // namespace
