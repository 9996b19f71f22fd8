// The main window's picture view and its menu entries, on a real main
// window with the stand-in capture library (scripted camera) and the
// stand-in phone library.
#include "recorder/vlePictureView.h"

#include "recorder/ApiSupport.h"
#include "recorder/modIni.h"
#include "recorder/modMobile.h"
#include "recorder/modVideoClip.h"
#include "recorder/testing/RecorderFixture.h"
#include "recorder/testing/WindowPump.h"
#include "recorder/vleValues.h"
#include "recorder/vleWindow.h"
#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/TestFiles.h"

namespace {

using namespace vlpc;
using vl::test::Exists;

using vlfake::FakePath;

// Collects phone-library messages instead of showing them, so an empty list means nothing was
// said.
struct QuietUi : IMobileUi {
    std::vector<std::string> messages;
    void Message(const std::string& text, const std::string&, bool) override { messages.push_back(text); }
    void BusyCursor(bool) override {}
};

// Each test gets a fresh pictures folder set as NetworkDrive, the scripted capture DLL with its
// camera set, and a loaded main window.
class PictureView : public vltest::RecorderTest {
protected:
    void SetUp() override {
        RecorderTest::SetUp();
        dir = folder + "\\pictures";
        CreateDirectoryA(dir.c_str(), nullptr);
        // Removes leftovers of earlier runs, because the tests count files in this folder.
        for (const char* n : {"memo.bmp", "name.bmp", "memo.wav"}) DeleteFileA((dir + "\\" + n).c_str());
        WriteKey(ini::NetworkDrive, dir);
        // Loaded directly to reach its control exports. SetCaptureLibrary then points the program
        // at the same DLL, and since one module serves both, they share its state.
        capture = LoadLibraryA(FakePath("capture\\FakeCapture.dll").c_str());
        ASSERT_NE(capture, nullptr);
        setCamera = reinterpret_cast<void(WINAPI*)(int)>(GetProcAddress(capture, "FakeCap_SetCamera"));
        counts = reinterpret_cast<void(WINAPI*)(int*, int*, int*, int*)>(GetProcAddress(capture, "FakeCap_Counts"));
        // Set before the window is created.
        setCamera(1);
        SetCaptureLibrary(FakePath("capture\\FakeCapture.dll"));
        window = std::make_unique<vleWindow>();
        ASSERT_TRUE(window->Create(GetModuleHandleA(nullptr)));
        ASSERT_EQ(window->Form_Load({false, false, false, false}), StartAction::Continue);
        OneShot.SetEnabled(false);
        Pump(100);
    }
    // The window is destroyed and its messages pumped before the capture library is unset and
    // freed, so the capture window closes while its DLL is still loaded.
    void TearDown() override {
        window.reset();
        Pump(50);
        SetCaptureLibrary("");
        FreeLibrary(capture);
        RecorderTest::TearDown();
    }
    void Pump(DWORD ms) { vlpc::test::PumpWindow(window.get(), ms); }
    // Runs the messages until the webcam window's grab has given the view a picture.
    bool PumpUntilPicture() {
        // Fails after 10 seconds without a grab.
        return vlpc::test::PumpWindowUntil(
            window.get(), [&] { return window->Pictures()->CamPicture() != nullptr; }, 10000);
    }
    // Sends the same command id the view builds with MenuId.
    void MenuClick(Menu m) { SendMessageA(window->Handle(), WM_COMMAND, ctl::menuBase + static_cast<int>(m), 0); }
    bool Checked(Menu m) {
        return GetMenuState(window->MenuHandle(), ctl::menuBase + static_cast<int>(m), MF_BYCOMMAND) & MF_CHECKED;
    }
    // A press followed by a release, the same as a click.
    void Press(int index, int button = vleKeypad::kLeft) {
        window->Keypad().btnAudio_MouseDown(index, button);
        window->Keypad().btnAudio_MouseUp(index, button);
    }
    bool Visible(int id) { return IsWindowVisible(window->Control(id)) != FALSE; }
    SIZE SizeOf(int id) {
        RECT r;
        GetWindowRect(window->Control(id), &r);
        return {r.right - r.left, r.bottom - r.top};
    }
    // Of the four counters only the third, the source-dialog count, is used.
    int SourceDialogs() {
        int f, fd, sd, c;
        counts(&f, &fd, &sd, &c);
        return sd;
    }

    std::unique_ptr<vleWindow> window;
    std::string dir;
    HMODULE capture = nullptr;
    void(WINAPI* setCamera)(int) = nullptr;
    void(WINAPI* counts)(int*, int*, int*, int*) = nullptr;
};

// Trace: the press opens the view and shrinks the video button to 16 px wide, the preview grabs a
// 160 x 120 picture, and attaching saves it as memo.bmp and closes the view, which frees the held
// picture.
TEST_F(PictureView, TheWebcamPictureBecomesTheDictationsPicture) {
    vlePictureView& view = *window->Pictures();
    ASSERT_NE(view.VidCap(), nullptr);
    EXPECT_TRUE(Checked(Menu::mnuWebcam)) << "a capture window: webcam mode";
    SIZE videoButton = SizeOf(ctl::btnAudio0 + img::Video);

    Press(img::Video);
    ASSERT_TRUE(view.ViewOpen());
    EXPECT_TRUE(Visible(ctl::btnAudio0 + img::AttachImage));
    EXPECT_FALSE(Visible(ctl::imgPhoto));
    EXPECT_EQ(SizeOf(ctl::btnAudio0 + img::Video).cx, 16);
    EXPECT_TRUE(view.VidCap()->Running()) << "the preview runs in webcam mode";
    ASSERT_TRUE(PumpUntilPicture());

    // The current dictation takes the picture.
    vl::test::WriteText(dir + "\\memo.wav", "wav");
    // The name field and the current dictation agree, so the name check passes.
    vle.CurrentSoundFile = dir + "\\memo.wav";
    window->SetNameField("memo");
    Press(img::AttachImage);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(MeasureBitmapFile(dir + "\\memo.bmp", w, h));
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    // The whole-file write leaves no work file behind.
    EXPECT_EQ(vl::test::CountFiles(dir + "\\*.part"), 0);
    // The press goes on as one on the video button: the view closes.
    EXPECT_FALSE(view.ViewOpen());
    EXPECT_FALSE(view.VidCap()->Running());
    EXPECT_FALSE(Visible(ctl::btnAudio0 + img::AttachImage));
    EXPECT_TRUE(Visible(ctl::imgPhoto)) << "the picture shows";
    EXPECT_EQ(SizeOf(ctl::btnAudio0 + img::Video).cx, videoButton.cx);
    EXPECT_EQ(view.CamPicture(), nullptr);
}

// Each name is refused with a picture ready, so only the name check stops the save.
TEST_F(PictureView, APictureIsSavedOnlyUnderAPlainName) {
    std::vector<std::string> said;
    window->Pictures()->Ask = [&](const std::string& text, UINT) {
        said.push_back(text);
        return IDOK;
    };
    // Each refusal comes with a picture there to save.
    for (const char* name : {"name", "..\\memo", "a:b", "  "}) {
        Press(img::Video);
        ASSERT_TRUE(PumpUntilPicture()) << name;
        window->SetNameField(name);
        Press(img::AttachImage);
    }
    // The count includes . and .., so 2 means the folder is empty.
    EXPECT_EQ(vl::test::CountFiles(dir + "\\*.*"), 2) << "only . and .. in the folder";
    EXPECT_EQ(vl::test::CountFiles(folder + "\\*.bmp"), 0);
    EXPECT_EQ(said.size(), 4u) << "each refusal is said";
}

// Three attaches: with the current dictation elsewhere the save is refused, then with it in the
// folder a "No" keeps the old file, and a "Yes" replaces it with the 160 x 120 grab.
TEST_F(PictureView, OnlyTheCurrentDictationTakesThePictureAndItsOwnIsReplacedOnlyWhenAsked) {
    std::vector<std::string> asked;
    int answer = IDNO;
    window->Pictures()->Ask = [&](const std::string& text, UINT) {
        asked.push_back(text);
        return answer;
    };
    auto attach = [&] {
        Press(img::Video);
        ASSERT_TRUE(PumpUntilPicture());
        Press(img::AttachImage);
    };
    // Another dictation "memo" with its picture in the folder; the current
    // one of that name lives elsewhere.
    vl::test::WriteText(dir + "\\memo.wav", "wav");
    vl::test::WriteText(dir + "\\memo.bmp", "theirs");
    std::string elsewhere = folder + "\\elsewhere";
    CreateDirectoryA(elsewhere.c_str(), nullptr);
    vl::test::WriteText(elsewhere + "\\memo.wav", "wav");
    vle.CurrentSoundFile = elsewhere + "\\memo.wav";
    window->SetNameField("memo");
    attach();
    EXPECT_EQ(vl::test::ReadText(dir + "\\memo.bmp"), "theirs");
    EXPECT_FALSE(Exists(elsewhere + "\\memo.bmp"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("not saved"), std::string::npos) << asked[0];

    // The folder's "memo" current: its own picture goes only when the user says yes.
    vle.CurrentSoundFile = dir + "\\memo.wav";
    asked.clear();
    attach();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Replace"), std::string::npos) << asked[0];
    EXPECT_EQ(vl::test::ReadText(dir + "\\memo.bmp"), "theirs");
    answer = IDYES;
    attach();
    EXPECT_EQ(asked.size(), 2u);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(MeasureBitmapFile(dir + "\\memo.bmp", w, h));
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    vle.CurrentSoundFile.clear();
    // Removed because the fixture only deletes memo.bmp, name.bmp and memo.wav in the pictures
    // folder.
    for (const std::string& f : {dir + "\\memo.wav", dir + "\\memo.bmp", elsewhere + "\\memo.wav"})
        DeleteFileA(f.c_str());
}

// The picture kept as the dictation's own on a disk too full for it (a
// small disk of the test's own): the picture it had stays, byte for byte,
// no work file is left, and one box says what could not be saved and why.
TEST_F(PictureView, APictureThatDoesNotFitKeepsTheOldOneAndSaysWhy) {
    // The old picture is 3000 bytes and the filler takes the room that is left, so the new picture
    // can't fit.
    vl::test::TestDisk disk(folder + "\\small", 128);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    const std::string full = folder + "\\small";
    WriteKey(ini::NetworkDrive, full);
    vl::test::WriteText(full + "\\memo.wav", "wav");
    const std::string old(3000, 'p');
    vl::test::WriteText(full + "\\memo.bmp", old);
    ASSERT_TRUE(vl::test::FillDisk(full + "\\filler.bin", 8192));
    std::vector<std::string> said;
    window->Pictures()->Ask = [&](const std::string& text, UINT type) {
        said.push_back(text);
        // Answers yes to the replace question and OK to any other box, so exactly two boxes are
        // expected.
        return (type & MB_YESNO) ? IDYES : IDOK;
    };
    vle.CurrentSoundFile = full + "\\memo.wav";
    window->SetNameField("memo");
    Press(img::Video);
    ASSERT_TRUE(PumpUntilPicture());
    Press(img::AttachImage);
    vle.CurrentSoundFile.clear();
    EXPECT_EQ(vl::test::ReadText(full + "\\memo.bmp"), old);
    // Neither kind of work file may be left after the failed write.
    EXPECT_EQ(vl::test::CountFiles(full + "\\*.tmp") + vl::test::CountFiles(full + "\\*.part"), 0);
    ASSERT_EQ(said.size(), 2u) << "the question to replace it, then one box";
    EXPECT_NE(said[1].find("could not be saved as \"" + full + "\\memo.bmp\""), std::string::npos) << said[1];
    EXPECT_NE(said[1].find("not enough room"), std::string::npos) << said[1];
    EXPECT_NE(said[1].find("keeps its previous picture"), std::string::npos) << said[1];
}

// The screenshot entry opens the view without starting the capture; the webcam entry then toggles
// it closed again; the options entry opens the source dialog once even while the view is closed.
TEST_F(PictureView, ScreenshotModeOpensTheViewWithoutTheCamera) {
    MenuClick(Menu::mnuScreenshot);
    EXPECT_EQ(ReadKey(ini::WCSS), "SS");
    EXPECT_TRUE(Checked(Menu::mnuScreenshot));
    EXPECT_FALSE(Checked(Menu::mnuWebcam));
    EXPECT_TRUE(window->Pictures()->ViewOpen()) << "the entry presses the video button";
    EXPECT_FALSE(window->Pictures()->VidCap()->Running());

    MenuClick(Menu::mnuWebcam);  // closes the view again
    EXPECT_EQ(ReadKey(ini::WCSS), "WC");
    EXPECT_TRUE(Checked(Menu::mnuWebcam));
    EXPECT_FALSE(window->Pictures()->ViewOpen());

    MenuClick(Menu::mnuWebcamOptions);
    EXPECT_EQ(SourceDialogs(), 1);
    EXPECT_FALSE(window->Pictures()->VidCap()->Running());
}

// What the pop-up menu on the video button offers: read once it is open
// (looked for on each tick of a timer that runs in the menu's loop; after
// ten seconds the menu is closed unread).
std::vector<std::pair<std::string, bool>> g_popupItems;
// The start of the 10-second wait in ReadPopup.
DWORD g_popupWaitStart = 0;
// Looks for a visible window of the popup-menu class in this process and asks it for its HMENU.
HMENU OpenPopup() {
    for (HWND w = nullptr; (w = FindWindowExA(nullptr, w, "#32768", nullptr)) != nullptr;) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId() && IsWindowVisible(w))
            return reinterpret_cast<HMENU>(SendMessageA(w, MN_GETHMENU, 0, 0));
    }
    return nullptr;
}
// A thread timer, with no window, whose ticks run inside the popup's modal loop. It waits until
// the menu shows or 10 seconds pass, records each item's text and check mark, then calls EndMenu
// so the blocked press returns.
void CALLBACK ReadPopup(HWND, UINT, UINT_PTR id, DWORD) {
    HMENU menu = OpenPopup();
    if (!menu && GetTickCount() - g_popupWaitStart < 10000) return;
    KillTimer(nullptr, id);
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        char text[128] = {};
        GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
        g_popupItems.emplace_back(text, (GetMenuState(menu, UINT(i), MF_BYPOSITION) & MF_CHECKED) != 0);
    }
    EndMenu();
}

TEST_F(PictureView, TheRightButtonOnTheVideoButtonOffersTheCaptureEntries) {
    g_popupItems.clear();
    g_popupWaitStart = GetTickCount();
    // Set before the press because the press blocks in the menu loop until EndMenu.
    SetTimer(nullptr, 0, 50, ReadPopup);
    window->Keypad().btnAudio_MouseDown(img::Video, vleKeypad::kRight);
    EXPECT_EQ(g_popupItems, (std::vector<std::pair<std::string, bool>>{
                                {"Webcam capture", true}, {"Screenshot capture", false}, {"Webcam options", false}}));
    EXPECT_FALSE(window->Pictures()->ViewOpen());
}

// The fake phone library is reset to a card folder holding Call.wav. The removable-device entry
// moves it into the dictation folder as call.wav, removing the source, and shows no message.
TEST_F(PictureView, ThePhoneEntryFetchesIntoTheDictationFolder) {
    std::string card = folder + "\\card";
    CreateDirectoryA(card.c_str(), nullptr);
    vl::test::WriteText(card + "\\Call.wav", "RIFF recording");
    HMODULE rapi = LoadLibraryA(FakePath("rapi\\rapi.dll").c_str());
    ASSERT_NE(rapi, nullptr);
    reinterpret_cast<void(WINAPI*)(const char*)>(GetProcAddress(rapi, "FakeRapi_Reset"))(card.c_str());
    SetRapiLibraryName(FakePath("rapi\\rapi.dll"));
    QuietUi ui;
    SetMobileUi(&ui);
    MenuClick(Menu::mnuRemovableDevice);
    SetMobileUi(nullptr);
    SetRapiLibraryName("");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(vl::test::ReadText(dir + "\\call.wav"), "RIFF recording");
    EXPECT_FALSE(Exists(card + "\\Call.wav"));
    DeleteFileA((dir + "\\call.wav").c_str());
    FreeLibrary(rapi);
}

}  // namespace
