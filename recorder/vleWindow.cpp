#include "recorder/vleWindow.h"

#include "recorder/ApiSupport.h"
#include "recorder/VLSrvLink.h"
#include "recorder/clsCommand.h"
#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/modMail.h"
#include "recorder/modMixerHelper.h"
#include "recorder/modProcess.h"
#include "recorder/modSkype.h"
#include "recorder/modSound.h"
#include "recorder/modText.h"
#include "recorder/modWavExt.h"
#include "recorder/vleDictation.h"
#include "recorder/vleTimers.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"
#include "soundkernel/libshared/uLibraryLoader.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

namespace vlpc {

namespace {

constexpr const char* kImageClass = "vleImage";
// Mouse events of the transport images: wParam index, lParam kind | button << 16.
constexpr UINT kImageMouse = WM_APP + 0x52;
enum ImageEvent { kDown = 0, kUp = 1, kDblClick = 2 };
// The locked name field passes the focus on once its own focus change is done.
constexpr UINT kFocusToNew = WM_APP + 0x53;
// The verb queue carries out what waits from the window's loop.
constexpr UINT kRunVerbs = WM_APP + 0x54;

vleWindow* g_main = nullptr;

// A 16 x 16 icon of one colour with a lighter frame: the tray's two icons.
HICON MakeIcon(COLORREF fill) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP colour = CreateCompatibleBitmap(screen, 16, 16);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(dc, colour);
    RECT r{0, 0, 16, 16};
    HBRUSH frame = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &r, frame);
    DeleteObject(frame);
    InflateRect(&r, -2, -2);
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &r, b);
    DeleteObject(b);
    SelectObject(dc, mask);
    r = {0, 0, 16, 16};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // all opaque
    SelectObject(dc, old);
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmColor = colour;
    ii.hbmMask = mask;
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(colour);
    DeleteObject(mask);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return icon;
}

// The tooltip control comes with the common controls, loaded by name.
void InitCommonControlsOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    HMODULE cc = vl::LoadLibraryByName("comctl32.dll");
    if (!cc) return;
    using InitProc = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    auto init = reinterpret_cast<InitProc>(reinterpret_cast<void*>(GetProcAddress(cc, "InitCommonControlsEx")));
    if (init) {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
        init(&icc);
    }
}

}  // namespace

vleWindow* MainWindow() { return g_main; }

vleWindow::vleWindow() : keypad_(*this) {}

vleWindow::~vleWindow() {
    verbs_.Stop();
    pictures_.reset();
    handset_.reset();
    if (g_main == this) g_main = nullptr;
    SetSeams(nullptr, nullptr, nullptr, nullptr);
    if (wnd_ && IsWindow(wnd_)) DestroyWindow(wnd_);
    for (HFONT f : {posFont_, pos1Font_, nameFont_, lenFont_, dateFont_, recNumFont_, keyFont_})
        if (f) DeleteObject(f);
    for (HBRUSH b : brushes_)
        if (b) DeleteObject(b);
    if (menus_) DestroyMenu(menus_);
    if (icon_) DestroyIcon(icon_);
}

// ---------------------------------------------------------------- creation

bool vleWindow::Create(HINSTANCE inst) {
    inst_ = inst;
    InitCommonControlsOnce();
    WNDCLASSA wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kRecorderWindowClass;
    RegisterClassA(&wc);
    WNDCLASSA ic{};
    ic.style = CS_DBLCLKS;
    ic.lpfnWndProc = ImageProc;
    ic.hInstance = inst;
    ic.hCursor = LoadCursor(nullptr, IDC_HAND);
    ic.lpszClassName = kImageClass;
    RegisterClassA(&ic);

    HDC screen = GetDC(nullptr);
    tppX_ = 1440.0 / GetDeviceCaps(screen, LOGPIXELSX);
    tppY_ = 1440.0 / GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);

    // The designed size: 4800 x 2160 twips.
    int w = TwipsToPixels(4800, tppX_), h = TwipsToPixels(2160, tppY_);
    // Stay on top is the follower's (it lifts the window over each newly
    // active window while the menu says so), not a style for good.
    wnd_ = CreateWindowExA(0, kRecorderWindowClass, kProgramTitle,
                           WS_POPUP | WS_THICKFRAME | WS_CLIPCHILDREN | WS_MINIMIZEBOX | WS_SYSMENU, 40, 40, w, h,
                           nullptr, nullptr, inst, this);
    if (!wnd_) return false;
    g_main = this;
    // A held key is carried out as the loop would have, translated already.
    verbs_.Start(wnd_, kRunVerbs, [this](MSG& m) {
        if (!PreTranslate(m)) DispatchMessageA(&m);
    });
    // While the name is being typed, the keys and clicks that type or end it go through.
    verbs_.SetInputOpen([this] { return editWait_; });
    // While a menu is up, its loop takes the keys that move through it.
    verbs_.SetKeysOpen([this] { return menuLoop_; });
    icon_ = MakeIcon(RGB(157, 120, 68));
    SendMessageA(wnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
    SendMessageA(wnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    CreateControls();
    CreateMenus();
    pictures_ = std::make_unique<vlePictureView>(*this);
    DragAcceptFiles(wnd_, TRUE);
    clipList_ = std::make_unique<frmBackupFiles>(inst, wnd_);
    // A pick in the clip list is part of the verb that shows the list.
    clipList_->LoadDictation = [this](const std::string& path) {
        verbs_.RunWithin([&path] { LoadSoundFileFromList(path); });
    };
    // The system asks this window before the dictation folder's drive is taken away.
    DictationClips().SetDeviceWindow(wnd_);
    SetSeams(this, this, clipList_.get(), this);
    AttachTimers(wnd_);
    return true;
}

void vleWindow::CreateControls() {
    const DWORD child = WS_CHILD | WS_CLIPSIBLINGS;
    auto make = [&](const char* cls, DWORD style, int id, const char* text = "") {
        return CreateWindowExA(0, cls, text, child | style, 0, 0, 10, 10, wnd_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst_, nullptr);
    };
    frmVerolan_ = make("STATIC", WS_VISIBLE, ctl::frmVerolan);
    lblPos_ = make("STATIC", WS_VISIBLE | SS_LEFT, ctl::lblPos);
    lblPos1_ = make("STATIC", SS_LEFT | SS_NOPREFIX, ctl::lblPos1, "00:00  ");
    lblLen_ = make("STATIC", WS_VISIBLE | SS_LEFT | SS_NOPREFIX, ctl::lblLen);
    lblDate_ = make("STATIC", SS_LEFT | SS_NOPREFIX, ctl::lblDate);
    lblRecNum_ = make("STATIC", WS_VISIBLE | SS_RIGHT | SS_NOPREFIX, ctl::lblRecNum);
    lblVL_ = make("STATIC", SS_CENTER, ctl::lblVL, "Verolan");
    shpLevel_ = make("STATIC", 0, ctl::shpLevel);
    txtPOName_ = make("EDIT", WS_VISIBLE | ES_AUTOHSCROLL | ES_READONLY, ctl::txtPOName, "name");
    nameFieldDefault_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(txtPOName_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(NameFieldProc)));
    imgCAM_ = make("STATIC", SS_BLACKFRAME, ctl::imgCAM);
    imgPhoto_ = make("STATIC", SS_BITMAP | SS_CENTERIMAGE, ctl::imgPhoto);
    for (int i = 0; i < pad::Count; ++i)
        btnAud_[i] = make("BUTTON", BS_OWNERDRAW | BS_NOTIFY | WS_TABSTOP | WS_DISABLED, ctl::btnAud0 + i);
    for (int i = 0; i < img::Count; ++i) btnAudio_[i] = make(kImageClass, 0, ctl::btnAudio0 + i);
    cmdNEW_ = make("BUTTON", WS_VISIBLE | BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP, ctl::cmdNEW, "New");
    cmdNEXT_ = make("BUTTON", WS_VISIBLE | BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP, ctl::cmdNEXT, "Next");
    imgVL_ = make("STATIC", SS_OWNERDRAW | SS_NOTIFY, ctl::imgVL, "Verolan");
    lblCover_ = make("STATIC", SS_CENTER, ctl::lblCover);
    // The display and the picture box lie under everything else.
    SetWindowPos(lblPos_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetWindowPos(frmVerolan_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, wnd_, nullptr, inst_, nullptr);
    for (HWND img : btnAudio_) AddToolTip(img, "");
    AddToolTip(btnAud_[pad::Settings], "");
    AddToolTip(btnAud_[pad::Record], "");
    AddToolTip(imgVL_, "");
    SetDateLabel("");
}

void vleWindow::AddToolTip(HWND control, const std::string& text) { vlpc::AddToolTip(tooltip_, wnd_, control, text); }

void vleWindow::SetToolTip(HWND control, const std::string& text) {
    if (!tooltip_) return;
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = wnd_;
    ti.uId = reinterpret_cast<UINT_PTR>(control);
    ti.lpszText = const_cast<char*>(text.c_str());
    SendMessageA(tooltip_, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
}

std::string vleWindow::ToolTip(int controlId) const {
    if (!tooltip_) return "";
    char buf[512] = {};
    TOOLINFOA ti{};
    ti.cbSize = TTTOOLINFOA_V1_SIZE;
    ti.hwnd = wnd_;
    ti.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(wnd_, controlId));
    ti.lpszText = buf;
    SendMessageA(tooltip_, TTM_GETTEXTA, sizeof buf, reinterpret_cast<LPARAM>(&ti));
    return buf;
}

// ---------------------------------------------------------------- start-up

StartAction vleWindow::Form_Load(const LoadOptions& o) {
    // 1. The designed size, before a stored size is applied.
    RECT wr;
    GetWindowRect(wnd_, &wr);
    designWidth_ = std::lround((wr.right - wr.left) * tppX_);
    designHeight_ = std::lround((wr.bottom - wr.top) * tppY_);
    // 2. Position text hidden at zero.
    ShowWindow(lblPos1_, SW_HIDE);
    SetWindowTextA(lblPos1_, "00:00  ");
    // 3. Windows version.
    int version = o.systemSetup ? GetWindowsVersionCode() : 5;
    if (version < 2) {
        MessageBoxA(nullptr, "Verolan Windows PC Recorder needs Windows 98SE or better", "Verolan Windows PC Recorder",
                    MB_ICONERROR);
        return StartAction::Exit;
    }
    xp_ = version == 5;
    // 4.
    for (Menu m : {Menu::mnuLock, Menu::mnuCopy, Menu::mnuVideo})
        EnableMenuItem(menus_, ctl::menuBase + static_cast<int>(m), MF_BYCOMMAND | MF_GRAYED);
    // 5.
    vle.CompressedFormat = true;
    vle.RecordSampleRate = 22050;
    // 6. Audio and association set-up, language.
    if (o.systemSetup) {
        InitInputVolume();
        RestoreWavExtension();
        DetectLanguage();
    }
    // 7. The help entries exist in German only.
    if (!IsGerman()) {
        for (Menu m : {Menu::mnuReadMe, Menu::mnuHelp}) {
            DeleteMenu(mnuSystray_, ctl::menuBase + static_cast<int>(m), MF_BYCOMMAND);
            menuOwner_[static_cast<int>(m)] = nullptr;
        }
    }
    // 8. Single instance, part one.
    bool otherInstance = false;
    if (o.instanceChecks) {
        mutex_ = CreateMutexA(nullptr, TRUE, kInstanceMutexName);
        if (GetLastError() == ERROR_ALREADY_EXISTS) otherInstance = true;
    }
    // 9.
    vle.MainWindowActivated = false;
    // 10. Single instance, part two. The copy that made the mutex is the
    // running recorder: a copy started at the same moment is still in the
    // process list, about to hand over and end. Only when no mutex could be
    // made does the process list decide.
    if (o.instanceChecks && !otherInstance && !mutex_ &&
        ScanForOtherInstance(ProgramPath(), GetCurrentProcessId()) == ScanResult::OtherRunning)
        otherInstance = true;
    // 11. Stored window size.
    long h = StoredSize(ReadKey(ini::H1)), w = StoredSize(ReadKey(ini::W1));
    if (h > 0 || w > 0) ResizeToTwips(w > 0 ? w : designWidth_, h > 0 ? h : designHeight_);
    // 12. - 15.
    bool screenshot = ReadKey(ini::WCSS) == "SS";
    CheckMenuItem(menus_, ctl::menuBase + static_cast<int>(Menu::mnuScreenshot), screenshot ? MF_CHECKED : MF_UNCHECKED);
    CheckMenuItem(menus_, ctl::menuBase + static_cast<int>(Menu::mnuWebcam), screenshot ? MF_UNCHECKED : MF_CHECKED);
    bool sot = ReadKey(ini::SOT) == "1";
    CheckMenuItem(menus_, ctl::menuBase + static_cast<int>(Menu::mnuStayOnTop), sot ? MF_CHECKED : MF_UNCHECKED);
    tracking_.InitDockMenus();
    CheckMenuItem(menus_, ctl::menuBase + static_cast<int>(Menu::mnuMouseTrack), MouseTracking ? MF_CHECKED : MF_UNCHECKED);
    vle.PlaybackRate = 1.0;
    vle.IpcWindowHandle = nullptr;
    functionNames_ = FunctionNames{};
    EnableMenuItem(menus_, ctl::menuBase + static_cast<int>(Menu::mnuRename), MF_BYCOMMAND | MF_GRAYED);
    // 16. - 21. Command line; a second instance carries out its request and ends.
    clsCommand& cmd = clsCommand::Instance();
    bool commandLineEmpty = true;
    if (o.instanceChecks) {
        ParseCommandLine();
        commandLineEmpty = TrimBlanks(StripProgramPath(GetCommandLineA())).empty();
    }
    StartFacts facts{otherInstance, cmd.Quit(), cmd.Wave(), commandLineEmpty};
    StartAction action = DecideStart(facts);
    // A copy that ends here is not the recorder and lets go of the mutex at
    // once: while it still shows a box (its file could not be handed over),
    // a new start meets the running recorder's mutex, or none when that
    // recorder has ended meanwhile, and comes up.
    if (action != StartAction::Continue && mutex_) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
    switch (action) {
        case StartAction::ClosePrevAndExit: ClosePrevInstance(); return action;
        case StartAction::HandOverAndExit:
            ActivatePrevInstance();
            vle.IpcWindowHandle = ParseIpcHandle(ReadKey(ini::IPC));
            if (!HandOverToRunningRecorder(vle.IpcWindowHandle, cmd.Wave()))
                MessageBoxA(nullptr, HandOverFailedText(cmd.Wave(), IsGerman()).c_str(), kProgramTitle,
                            MB_ICONEXCLAMATION | MB_OK | MB_SETFOREGROUND);
            return action;
        case StartAction::ActivateAndExit: ActivatePrevInstance(); return action;
        case StartAction::Exit: return action;
        case StartAction::Continue: break;
    }
    // 18. - 19.
    debug_ = !ReadKey(ini::DEBUG).empty();
    // The options panel loads the voice-operated switch when it exists;
    // without it the window takes the stored values itself.
    vle.VosValue = static_cast<int32_t>(ParseLong(ReadKey(ini::VOS)));
    vle.VosStepText = ReadKey(ini::VOSSTEP);
    vle.UsbPhone = false;
    if (IsUSBPhoneApiInstalled()) vle.UsbPhone = ReadKey(ini::USBPhone) != "0" && IsUSBPhoneConnected();
    // 22.
    tracking_.LoadHosts();
    // 23.
    tray_ = std::make_unique<clsSystray>();
    // 24. - 25.
    if (IsGerman())
        SetGermanCaptions();
    else
        SetEnglishCaptions();
    SetWindowTextA(wnd_, (std::string(kProgramTitle) + " (" + kRevision + ")").c_str());
    // 26. Image buttons one size; texts empty.
    SetWindowTextA(lblRecNum_, "");
    SetWindowTextA(lblLen_, "");
    // 27. - 28.
    ArrangeControls();
    for (HWND b : btnAud_) ShowWindow(b, SW_SHOW);
    ShowWindow(btnAud_[pad::Mms], SW_HIDE);
    ShowWindow(btnAud_[pad::Extra], SW_HIDE);
    // 29. - 30. The options panel and the webcam window are loaded, not shown.
    options_ = std::make_unique<frmOptions>(inst_, *this, optionsAudio_, settings_);
    options_->Load();
    pictures_->Load();
    // 31. The drop cover carries the program's title.
    SetWindowTextA(lblCover_, kProgramTitle);
    SetWindowPos(lblCover_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ShowWindow(lblCover_, SW_HIDE);
    // 32. Naming after the foreground window.
    tracking_.StartFollower();
    // 33. - 35.
    EnableMenuItem(menus_, ctl::menuBase + static_cast<int>(Menu::mnuRemovableDevice), MF_BYCOMMAND | MF_ENABLED);
    vle.WebcamButtonFlag = IniBoolTrueText(ReadKey(ini::WCAMV));
    if (options_) options_->ShowWebcamMark();
    ShowFileInfo("");
    // 36. The deferred start command.
    OneShot.Tag = "Startup";
    OneShot.SetInterval(1000);
    OneShot.SetEnabled(true);
    // 37. Tray icon: the window's icon and the recording icon blink in turn.
    if (o.trayIcon) {
        tray_->InitSysTray(wnd_, kProgramTitle, icon_, MakeIcon(RGB(240, 0, 0)));
        trayPresent_ = true;
    }
    // 38. The OLE helper makes the window a drop target (the shell's file
    // drop stays the way in when the component is missing).
    if (o.dropTarget) dragDrop_.CreateDropTarget();
    // 39.
    ShowWindow(wnd_, SW_SHOW);
    if (IsIconic(wnd_)) ShowWindow(wnd_, SW_RESTORE);
    UpdateWindow(wnd_);
    // 40. The messaging server, when its component is there.
    if (o.messagingServer) {
        VLSrv = CreateVLSrv();
        if (VLSrv) {
            VLSrv->SetGUI(cmd.GUI());
            VLSrv->OnLoadFile(
                [this](const std::string& file) { verbs_.Run([this, file] { dragDrop_.VLSrv_LoadFile(file); }); });
        }
    }
    return StartAction::Continue;
}

void vleWindow::ResizeToTwips(double width, double height) {
    SetWindowPos(wnd_, nullptr, 0, 0, TwipsToPixels(width, tppX_), TwipsToPixels(height, tppY_),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void vleWindow::ShutdownCleanup() {
    if (shuttingDown_) return;
    shuttingDown_ = true;
    tmrPosCheck.SetEnabled(false);
    EnableBlinkTimer(false);
    OneShot.SetEnabled(false);
    tracking_.StopTimers();
    RestoreInputVolume();
    if (options_) options_->Unload();
    HideCover();
    if (mutex_) {
        CloseHandle(mutex_);
        mutex_ = nullptr;
    }
    VLSrv.reset();
    if (pictures_) pictures_->Unload();
    handset_.reset();
    vle.CurrentSoundFile.clear();
    dragDrop_.ReleaseDropTarget();
    if (tray_) {
        tray_->ClearSysTray();
        tray_.reset();
    }
    trayPresent_ = false;
}

void vleWindow::OnClose() {
    // From here on nothing asks: closing the dictation lets the messages run
    // while the kernel stops its devices, and a watchdog tick due then would
    // pause the take with its box and hold the quit. The same while a verb
    // that runs now is finished first. A verb that waits for the user (the
    // name being typed, a question) is not waited for: its wait ends with
    // the window.
    closing_ = true;
    verbs_.Close([this] { CloseProgram(); });
}

void vleWindow::CloseProgram() {
    closing_ = true;
    if (!wnd_) return;
    ShowWindow(wnd_, SW_SHOW);
    if (IsIconic(wnd_)) ShowWindow(wnd_, SW_RESTORE);
    CloseDictation(false);
    ShutdownCleanup();
    DestroyWindow(wnd_);
}

void vleWindow::PopUpMenu(HMENU menu, POINT screen) {
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, wnd_, nullptr);
}

void vleWindow::Unload() {
    if (wnd_) PostMessageA(wnd_, WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------------- captions

void vleWindow::ApplyCaptions(const CaptionSet& set) {
    for (const auto& [m, text] : set.menus) SetMenuCaption(m, text);
    for (const auto& [i, text] : set.imageTips) SetToolTip(btnAudio_[i], text);
    SetToolTip(btnAud_[pad::Settings], set.settingsKeyTip);
    if (set.setsFunctionNames) {
        functionNames_.play = set.playName;
        functionNames_.pause = set.pauseName;
        functionNames_.quickBack = set.quickBackName;
    }
    KeypadCaptions k = KeypadCaptionsFor(IsGerman());
    for (int i = 0; i < pad::Count; ++i) SetWindowTextA(btnAud_[i], k.keys[i].c_str());
    SetWindowTextA(cmdNEW_, k.newButton.c_str());
    SetWindowTextA(cmdNEXT_, k.nextButton.c_str());
}

void vleWindow::SetGermanCaptions() { ApplyCaptions(GermanCaptions()); }
void vleWindow::SetEnglishCaptions() { ApplyCaptions(EnglishCaptions()); }

// ---------------------------------------------------------------- main-window actions

void vleWindow::SpaceKey() {
    // The space key is the record key, whichever button has the focus, as
    // the idle tip says: it records, and pauses and resumes a take. While
    // a take runs the keypad's record button is off, but space still pauses.
    // While the recorder plays or winds it does nothing.
    if (IsWindowEnabled(btnAud_[pad::Record]) || GetAudioState() == rsRecording) keypad_.btnAud_Click(pad::Record);
}

void vleWindow::EnablePositionTimer(bool on) { tmrPosCheck.SetEnabled(on); }
void vleWindow::EnableLevelTimer(bool on) { tmrPegel.SetEnabled(on); }

void vleWindow::ClearPositionCaption() { SetWindowTextA(lblPos_, ""); }

void vleWindow::HideCover() { ShowWindow(lblCover_, SW_HIDE); }

void vleWindow::ApplyButtons(const ButtonPlan& plan) {
    for (int i = 0; i < pad::Count; ++i) EnableWindow(btnAud_[i], plan.enabled[i]);
    EnableWindow(cmdNEW_, plan.cmdNew);
    EnableWindow(cmdNEXT_, plan.cmdNext);
}

void vleWindow::TrackPointerToKeypad(int index) {
    if (index < 0 || index >= pad::Count) return;
    TrackMouseToControl(btnAud_[index]);
}

void vleWindow::MovePointerToImage(int index) {
    if (index >= 0 && index < img::Count) MoveMouseToControl(btnAudio_[index]);
}

void vleWindow::ShowDragImage() { ShowWindow(btnAudio_[img::Drag], SW_SHOW); }

void vleWindow::BeginNameEdit(const std::string& proposal) {
    SendMessageA(txtPOName_, EM_SETREADONLY, FALSE, 0);
    SetColour(nameBack_, RGB(255, 255, 255), txtPOName_);
    ShowWindow(txtPOName_, SW_SHOW);
    if (!proposal.empty()) SetWindowTextA(txtPOName_, proposal.c_str());
    SendMessageA(txtPOName_, EM_SETSEL, 0, -1);
    SetFocus(txtPOName_);
}

bool vleWindow::WaitForNameEdit() {
    bool quit = false;
    bool waited = verbs_.WaitForUser([&] {
        editWait_ = true;
        MSG m;
        while (vle.NameEditing && IsWindow(wnd_)) {
            if (GetMessageA(&m, nullptr, 0, 0) <= 0) {
                PostQuitMessage(static_cast<int>(m.wParam));
                quit = true;
                break;
            }
            if (PreTranslate(m)) continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        editWait_ = false;
    });
    return waited && !quit && IsWindow(wnd_);
}

int vleWindow::Box(HWND owner, const std::string& text, const std::string& title, UINT type) {
    int answer = 0;  // no box: cancelled
    verbs_.WaitForUser([&] { answer = MessageBoxA(owner, text.c_str(), title.c_str(), type); });
    return answer;
}

void vleWindow::EndNameEdit() {
    SendMessageA(txtPOName_, EM_SETSEL, static_cast<WPARAM>(-1), 0);
    SendMessageA(txtPOName_, EM_SETREADONLY, TRUE, 0);
    SetColour(nameBack_, posBack_, txtPOName_);
    SetFocus(btnAud_[keypad_.LastKeypadIndex()]);
}

// ---------------------------------------------------------------- messages

void vleWindow::Form_KeyPress(char key) {
    std::array<bool, pad::Count> enabled{};
    for (int i = 0; i < pad::Count; ++i) enabled[i] = IsWindowEnabled(btnAud_[i]) != FALSE;
    keypad_.Form_KeyPress(key, enabled);
}

void vleWindow::PictureImagePress(int index, int button) { pictures_->ImagePress(index, button); }

// The handset's keys, its stop and the hand-back to Skype come from the
// vendor library's events and the trap's window: verbs like any other.
void vleWindow::KeyPress(char key) {
    // Digits typed while the name is being edited are ignored, not kept for later.
    if (vle.NameEditing) return;
    verbs_.Run([this, key] { Form_KeyPress(key); });
}

void vleWindow::PressStop() {
    verbs_.Run([this] { keypad_.btnAud_Click(pad::Stop); });
}

void vleWindow::HideRecorder() {
    verbs_.Run([this] {
        if (wnd_) ShowWindow(wnd_, SW_HIDE);
    });
}

bool vleWindow::PreTranslate(MSG& m) {
    if (options_ && options_->PreTranslate(m)) return true;
    if (!wnd_ || (m.hwnd != wnd_ && !IsChild(wnd_, m.hwnd))) return false;
    if (m.hwnd == txtPOName_ && vle.NameEditing) return false;
    switch (m.message) {
        case WM_KEYDOWN:
            if (m.wParam == VK_SPACE) {
                // not on auto-repeat
                if (!vle.NameEditing && !(m.lParam & 0x40000000)) verbs_.RunInput([this] { SpaceKey(); });
                return true;
            }
            if (m.wParam == VK_LEFT || m.wParam == VK_RIGHT) {
                int index = m.wParam == VK_LEFT ? pad::Rewind : pad::FastForward;
                verbs_.RunInput([this, index] {
                    if (IsWindowEnabled(btnAud_[index])) {
                        TrackMouseToControl(btnAud_[index]);
                        keypad_.btnAud_Click(index);
                    }
                });
                return true;
            }
            return false;
        case WM_KEYUP:
            return m.wParam == VK_SPACE;
        case WM_CHAR:
            if (m.wParam == ' ') return true;
            if (m.wParam >= '0' && m.wParam <= '9') {
                char key = static_cast<char>(m.wParam);
                verbs_.RunInput([this, key] { Form_KeyPress(key); });
                return true;
            }
            return false;
        default: return false;
    }
}

void vleWindow::OnCommand(int id, int code) {
    if (id >= ctl::btnAud0 && id < ctl::btnAud0 + pad::Count) {
        if (code == BN_CLICKED) {
            verbs_.RunInput([this, id] { keypad_.btnAud_Click(id - ctl::btnAud0); });
        } else if (code == BN_SETFOCUS) {
            // The pointer follows the focus (when mouse tracking is on).
            KeypadFocus = true;
            TrackMouseToControl(btnAud_[id - ctl::btnAud0]);
        }
    } else if (id == ctl::cmdNEW || id == ctl::cmdNEXT) {
        if (code == BN_CLICKED) {
            verbs_.RunInput([this, id] {
                if (id == ctl::cmdNEW)
                    cmdNEW_Click();
                else
                    cmdNEXT_Click();
            });
        } else if (code == BN_SETFOCUS) {
            KeypadFocus = true;
            TrackMouseToControl(id == ctl::cmdNEW ? cmdNEW_ : cmdNEXT_);
        }
    } else if (id == ctl::imgVL) {
        if (code == STN_CLICKED)
            ShellOpen(IsGerman() ? "http://www.verolan.de" : "http://www.verolan.com", "Open");
    } else if (id >= ctl::menuBase && id < ctl::menuBase + static_cast<int>(Menu::Count)) {
        verbs_.RunInput([this, id] { OnMenu(static_cast<Menu>(id - ctl::menuBase)); });
    }
}

LRESULT CALLBACK vleWindow::ImageProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    return vleVerbQueue::StopUnwinding([&] { return ImageMessage(wnd, msg, wp, lp); });
}

LRESULT vleWindow::ImageMessage(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    HWND parent = GetParent(wnd);
    vleWindow* self = g_main && g_main->wnd_ == parent ? g_main : nullptr;
    int index = GetDlgCtrlID(wnd) - ctl::btnAudio0;
    auto post = [&](int kind, int button) {
        if (self) self->OnMessage(kImageMouse, static_cast<WPARAM>(index), MAKELPARAM(kind, button));
    };
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(wnd, &ps);
            if (self) self->PaintImage(wnd, dc);
            EndPaint(wnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_ENABLE: InvalidateRect(wnd, nullptr, TRUE); return 0;
        case WM_LBUTTONDOWN: SetCapture(wnd); post(kDown, vleKeypad::kLeft); return 0;
        case WM_RBUTTONDOWN: post(kDown, vleKeypad::kRight); return 0;
        case WM_LBUTTONUP: ReleaseCapture(); post(kUp, vleKeypad::kLeft); return 0;
        case WM_RBUTTONUP: post(kUp, vleKeypad::kRight); return 0;
        case WM_LBUTTONDBLCLK: post(kDblClick, vleKeypad::kLeft); return 0;
        case WM_MOUSEMOVE:
            // Moves over the drag image start the dictation's drag out, whose
            // target is handed the file once the kernel has closed it. While
            // a verb or a kernel command runs they are not counted: the drag
            // starts with the moves after it, never inside the command.
            if (self && !self->verbs_.Busy())
                self->keypad_.btnAudio_MouseMove(index, (wp & MK_LBUTTON) ? vleKeypad::kLeft : 0, GET_X_LPARAM(lp),
                                                 GET_Y_LPARAM(lp));
            return 0;
        default: return DefWindowProcA(wnd, msg, wp, lp);
    }
}

LRESULT CALLBACK vleWindow::NameFieldProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    vleWindow* self = g_main;
    WNDPROC def = self ? self->nameFieldDefault_ : DefWindowProcA;
    // The locked field passes the focus on to the new-dictation button.
    if (msg == WM_SETFOCUS && self && (GetWindowLongA(wnd, GWL_STYLE) & ES_READONLY)) {
        LRESULT r = CallWindowProcA(def, wnd, msg, wp, lp);
        PostMessageA(self->wnd_, kFocusToNew, 0, 0);
        return r;
    }
    if (msg == WM_CHAR && self) {
        switch (wp) {
            case 27:
                SetWindowTextA(wnd, "");
                vle.NameEditing = false;
                return 0;
            case 13: vle.NameEditing = false; return 0;
            case ':': case '|': case '.': case ',': case '\\': case '?': case '*':
                return 0;  // the name becomes part of a file name
            default: break;
        }
    }
    return CallWindowProcA(def, wnd, msg, wp, lp);
}

LRESULT CALLBACK vleWindow::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        auto* self = static_cast<vleWindow*>(cs->lpCreateParams);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->wnd_ = wnd;
    }
    auto* self = reinterpret_cast<vleWindow*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(wnd, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
        self->wnd_ = nullptr;
        if (g_main == self) g_main = nullptr;
        if (DictationClips().DeviceWindow() == wnd) DictationClips().SetDeviceWindow(nullptr);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, 0);
        return DefWindowProcA(wnd, msg, wp, lp);
    }
    return vleVerbQueue::StopUnwinding([&] { return self->OnMessage(msg, wp, lp); });
}

LRESULT vleWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(wnd_, &ps);
            EndPaint(wnd_, &ps);
            if (!firstPaintDone_) {
                firstPaintDone_ = true;
                ArrangeControls();
            }
            return 0;
        }
        case WM_ERASEBKGND:
            EraseBackground(reinterpret_cast<HDC>(wp));
            return 1;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            return reinterpret_cast<LRESULT>(BrushFor(reinterpret_cast<HWND>(lp), reinterpret_cast<HDC>(wp)));
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            if (d->CtlType == ODT_BUTTON) {
                DrawKey(*d);
                return TRUE;
            }
            if (d->CtlType == ODT_STATIC && d->hwndItem == imgVL_) {
                DrawLogo(*d);
                return TRUE;
            }
            break;
        }
        case WM_COMMAND: OnCommand(LOWORD(wp), HIWORD(wp)); return 0;
        case WM_TIMER:
            if (wp == OneShot.Id()) {
                // A deferred command is a verb of its own: while another runs,
                // the timer's next tick brings it again.
                if (!verbs_.Busy() && !verbs_.Waiting()) verbs_.Run([wp] { DispatchTimer(wp); });
                return 0;
            }
            if (wp == kBlinkTimerId) {
                BlinkTimer_Timer();
                return 0;
            }
            if (wp == tmrPosCheck.Id()) {
                positionTick_ = true;
                DispatchTimer(wp);
                positionTick_ = false;
                return 0;
            }
            if (DispatchTimer(wp) || tracking_.DispatchTimer(wp)) return 0;
            break;
        case WM_ACTIVATE:
            if (LOWORD(wp) != WA_INACTIVE) vle.MainWindowActivated = true;
            break;
        case WM_LBUTTONDOWN:
            if (vle.NameEditing) return 0;
            // A left press on the display and its labels does nothing; on the
            // background the borderless window moves with the mouse.
            if (!IsWindowVisible(lblCover_) && OnPositionDisplay(POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)})) return 0;
            ReleaseCapture();
            SendMessageA(wnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            return 0;
        case WM_RBUTTONDOWN: {
            if (vle.NameEditing) return 0;
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            // On the drop cover: it goes, and the tray menu shows. On the
            // picture: its own menu. On the display and its labels: the
            // position-bar menu.
            verbs_.RunInput([this, p]() mutable {
                if (IsWindowVisible(lblCover_)) {
                    HideCover();
                } else if (OnPhoto(p)) {
                    ShowPhotoMenu();
                    return;
                } else if (OnPositionDisplay(p)) {
                    ShowPositionMenu();
                    return;
                }
                ClientToScreen(wnd_, &p);
                PopUpMenu(mnuSystray_, p);
            });
            return 0;
        }
        case WM_MOUSEMOVE: ClearNameHighlight(); return 0;
        case WM_SETCURSOR:
            if (HIWORD(lp) == WM_MOUSEMOVE) OnChildMouseMove(reinterpret_cast<HWND>(wp));
            break;
        case WM_LBUTTONUP:
            if (vle.NameEditing) {
                vle.NameEditing = false;
                return 0;
            }
            ArrangeControls();
            SetCursor(LoadCursor(nullptr, IDC_ARROW));
            return 0;
        case WM_LBUTTONDBLCLK: {
            // On the record number: the clip list (the label lets the mouse through).
            RECT r;
            POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
            ClientToScreen(wnd_, &p);
            if (IsWindowVisible(lblRecNum_) && GetWindowRect(lblRecNum_, &r) && PtInRect(&r, p)) {
                verbs_.RunInput([this] { lblRecNum_DblClick(); });
                return 0;
            }
        }
            // Back to the designed size.
            ResizeToTwips(designWidth_, designHeight_);
            ArrangeControls();
            return 0;
        case WM_SIZE:
            if (firstPaintDone_) ArrangeControls();
            if (IsWindowVisible(lblCover_)) SetWindowTextA(lblCover_, kProgramTitle);
            return 0;
        case WM_DROPFILES: {
            // The shell's list is released once its verb has run, or when
            // the verb is dropped (the recorder closes before it). While the
            // name is typed input runs at once, and a dropped file would be
            // opened under the name field: it is refused then.
            std::shared_ptr<HDROP__> drop(reinterpret_cast<HDROP>(wp), DragFinish);
            if (!editWait_) verbs_.Run([this, drop] { dragDrop_.DropFiles(drop.get()); });
            return 0;
        }
        case WM_ENTERMENULOOP: menuLoop_ = true; break;
        case WM_EXITMENULOOP: menuLoop_ = false; break;
        case WM_DEVICECHANGE:
            DictationClips().DeviceChange(wp, lp);
            return TRUE;  // a drive may go: nothing of it is held
        case kFocusToNew:
            if (GetFocus() == txtPOName_ && (GetWindowLongA(txtPOName_, GWL_STYLE) & ES_READONLY))
                SetFocus(IsWindowEnabled(cmdNEW_) ? cmdNEW_ : wnd_);
            return 0;
        case WM_CLOSE: OnClose(); return 0;
        case WM_QUERYENDSESSION:
            // The session may end: its end closes the dictation whole first.
            return TRUE;
        case WM_ENDSESSION:
            // The program ends with the session, which may end the process
            // as soon as this returns: the dictation is closed now, also when
            // a verb waits for the user (the wait ends, as cancelled) or
            // verbs wait in the queue (they are dropped). Only a kernel
            // command that runs makes the close follow it.
            if (wp) {
                closing_ = true;
                verbs_.CloseAtOnce([this] { CloseProgram(); });
            }
            return 0;
        case kRunVerbs: verbs_.RunQueued(); return 0;
        case WM_DESTROY:
            if (tray_) tray_->ClearSysTray();
            PostQuitMessage(0);
            return 0;
        case kImageMouse: {
            int index = static_cast<int>(wp);
            int kind = LOWORD(lp), button = HIWORD(lp);
            verbs_.RunInput([this, index, kind, button] {
                if (kind == kDown)
                    keypad_.btnAudio_MouseDown(index, button);
                else if (kind == kUp)
                    keypad_.btnAudio_MouseUp(index, button);
                else if (kind == kDblClick)
                    keypad_.btnAudio_DblClick(index);
            });
            return 0;
        }
        default:
            if (msg == kTrayCallbackMessage) {
                // Only a left press and a right release do anything: the
                // pointer's moves over the icon are no verbs, and do not
                // pile up while one runs.
                if (lp == WM_LBUTTONDOWN || lp == WM_RBUTTONUP) verbs_.RunInput([this, lp] { OnTray(lp); });
                return 0;
            }
            break;
    }
    return DefWindowProcA(wnd_, msg, wp, lp);
}

}  // namespace vlpc
