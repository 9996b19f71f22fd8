/*
 * Runs the main window's picture area. The imgCAM control is subclassed so that CamProc paints the
 * bitmap the view holds, and image buttons 3 and 4 open, close and use that view. A frmVidCap
 * capture window is created by Load and freed by Unload; it hands grabbed bitmaps back through
 * ShowCamPicture, which takes ownership of them. Attaching saves the held bitmap as a 24-bit .bmp
 * beside the current dictation, and only when the name field names that dictation. Webcam or
 * screenshot mode is kept as the main menu's check marks, and the menu entries also write it to
 * the WCSS key.
 */
#include "recorder/vlePictureView.h"

#include "mediautil/video/BmpFormat.h"
#include "recorder/ApiSupport.h"
#include "recorder/DictationName.h"
#include "recorder/NotSavedText.h"
#include "recorder/modHelper.h"
#include "recorder/modIni.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"
#include "recorder/vleValues.h"
#include "recorder/vleWindow.h"

#include <vector>

namespace vlpc {

namespace {
// Window property name on imgCAM that holds the view's this pointer, so the static CamProc can
// reach the instance.
constexpr const char* kSelf = "vlePictureView";

// Menu values are offsets from ctl::menuBase, so the command id is base plus the enum value, the
// same id a WM_COMMAND from the main menu carries.
int MenuId(Menu m) { return ctl::menuBase + static_cast<int>(m); }

// Reads the check mark by command id, so the item is found wherever it sits in the menu tree.
bool Checked(HMENU menus, Menu m) { return (GetMenuState(menus, MenuId(m), MF_BYCOMMAND) & MF_CHECKED) != 0; }

void Check(HMENU menus, Menu m, bool on) { CheckMenuItem(menus, MenuId(m), on ? MF_CHECKED : MF_UNCHECKED); }
}  // namespace

// Asks GDI for the bitmap's size, copies its pixels as 24-bit rows and wraps them with MakeBmp24.
// A null handle, a failed lookup, a width or height of zero or less, or a short copy each return
// ERROR_INVALID_DATA before anything is written.
vl::TWholeResult SavePictureFile(HBITMAP picture, const std::string& path) {
    BITMAP bm{};
    if (!picture || !GetObjectA(picture, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return {ERROR_INVALID_DATA, true};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = bm.bmHeight;  // bottom-up rows, as the file keeps them
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    // Sized as the height times the RowBytes count for one 24-bit row of this width.
    std::vector<uint8_t> rows(size_t(vl::bmp::RowBytes(bm.bmWidth, 24)) * bm.bmHeight);
    // A screen DC only lets GetDIBits convert the pixels, and it is released at once. The bitmap
    // must not be selected into any DC during this call, which is why CamProc deselects it after
    // each paint.
    HDC dc = GetDC(nullptr);
    int got = GetDIBits(dc, picture, 0, UINT(bm.bmHeight), rows.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // A partial copy counts as a failure, so a truncated picture is never written.
    if (got != bm.bmHeight) return {ERROR_INVALID_DATA, true};
    std::vector<uint8_t> file = vl::bmp::MakeBmp24(bm.bmWidth, bm.bmHeight, rows.data());
    return vl::WriteFileWhole(path, file.data(), file.size(), vl::TExisting::Replace);
}

// Ask defaults to a message box over the main window. The property is set before the window
// procedure is swapped, so the first message that reaches CamProc already finds the instance.
vlePictureView::vlePictureView(vleWindow& window) : w_(window) {
    Ask = [this](const std::string& text, UINT type) {
        return MessageBoxA(w_.Handle(), text.c_str(), kProgramTitle, type);
    };
    HWND cam = w_.Control(ctl::imgCAM);
    SetPropA(cam, kSelf, this);
    camDefault_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(cam, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CamProc)));
}

// Unload runs first so the capture window stops before imgCAM gets its own procedure back. The
// procedure and property are restored only if subclassing took place, and the last held bitmap is
// freed here.
vlePictureView::~vlePictureView() {
    Unload();
    HWND cam = w_.Control(ctl::imgCAM);
    if (cam && camDefault_) {
        SetWindowLongPtrA(cam, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(camDefault_));
        RemovePropA(cam, kSelf);
    }
    if (camPicture_) DeleteObject(camPicture_);
}

// Calling it again while a capture window exists does nothing. The window is created with the main
// window's instance and with this view as its host.
void vlePictureView::Load() {
    if (vidCap_) return;
    vidCap_ = std::make_unique<frmVidCap>(reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w_.Handle(), GWLP_HINSTANCE)),
                                          *this);
    vidCap_->Load();
}

// Can be called twice. Afterwards VidCap() is null, and opening or closing the view skips the
// capture window.
void vlePictureView::Unload() {
    if (vidCap_) vidCap_->Unload();
    vidCap_.reset();
}

// The view has no open flag of its own; imgCAM's visibility is the state.
bool vlePictureView::ViewOpen() const { return IsWindowVisible(w_.Control(ctl::imgCAM)) != FALSE; }

// Button 4 saves and then toggles, which closes the view because that button is shown only while
// the view is open. A right press on button 3 shows the popup only while the view is closed. Other
// indices are ignored.
void vlePictureView::ImagePress(int index, int button) {
    if (index == img::AttachImage) {
        AttachImage();
        PressVideoButton();
        return;
    }
    if (index != img::Video) return;
    if (button == vleKeypad::kRight) {
        if (!ViewOpen()) ShowPopup();
        return;
    }
    PressVideoButton();
}

void vlePictureView::PressVideoButton() {
    if (ViewOpen())
        CloseView();
    else
        OpenView();
}

// Clears any earlier grab first, so a stale picture can't be attached. Capture starts only in
// webcam mode with a loaded capture window; in screenshot mode the view opens empty.
void vlePictureView::OpenView() {
    HWND cam = w_.Control(ctl::imgCAM), photo = w_.Control(ctl::imgPhoto);
    HWND video = w_.Control(ctl::btnAudio0 + img::Video), attach = w_.Control(ctl::btnAudio0 + img::AttachImage);
    ShowCamPicture(nullptr);
    SetWindowPos(cam, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    ShowWindow(photo, SW_HIDE);
    if (WebcamChecked() && vidCap_) {
        vidCap_->Show(true);
        vidCap_->SetCaptureConnected(true);
    }
    ShowWindow(attach, SW_SHOW);
    SetWindowPos(attach, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The video button shrinks into the view's top-left corner.
    GetWindowRect(video, &videoButtonRect_);
    // With a count of 2, both corners of the RECT are mapped from screen to main-window client
    // coordinates.
    MapWindowPoints(nullptr, w_.Handle(), reinterpret_cast<POINT*>(&videoButtonRect_), 2);
    RECT c;
    GetWindowRect(cam, &c);
    MapWindowPoints(nullptr, w_.Handle(), reinterpret_cast<POINT*>(&c), 2);
    SetWindowPos(video, HWND_TOP, c.left, c.top, 16, 16, 0);
}

// Undoes OpenView. The video button gets its place back only if one was saved (right > left), and
// imgPhoto reappears only if it holds a bitmap.
void vlePictureView::CloseView() {
    HWND cam = w_.Control(ctl::imgCAM), photo = w_.Control(ctl::imgPhoto);
    HWND video = w_.Control(ctl::btnAudio0 + img::Video), attach = w_.Control(ctl::btnAudio0 + img::AttachImage);
    SetCamBorder(false);
    ShowCamPicture(nullptr);
    ShowWindow(cam, SW_HIDE);
    w_.ClearNameHighlight();
    if (vidCap_) {
        vidCap_->SetCaptureConnected(false);
        vidCap_->Show(false);
    }
    ShowWindow(attach, SW_HIDE);
    const RECT& r = videoButtonRect_;
    if (r.right > r.left) SetWindowPos(video, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
    InvalidateRect(video, nullptr, TRUE);
    if (SendMessageA(photo, STM_GETIMAGE, IMAGE_BITMAP, 0)) ShowWindow(photo, SW_SHOW);
}

void vlePictureView::AttachImage() {
    // The picture becomes the current dictation's picture: folder\<name>.bmp,
    // where name is the name field's and the current dictation is
    // folder\<name>.wav. Another dictation's picture is never touched, the
    // dictation's own replaced only when the user says so (a failed save
    // leaves no .bmp).
    SetCamBorder(true);
    // Without a grabbed picture, only the border flash below happens.
    if (camPicture_) {
        bool german = IsGerman();
        std::string folder = DictationFolder();
        std::string name = CleanDictationName(TrimBlanks(w_.NameField()));
        std::string current = CurrentNameInFolder(folder);
        std::string bmp = folder + "\\" + name + ".bmp";
        // A name that trims and cleans to empty, or an empty current name, is refused. The
        // comparison ignores case, so "memo" matches "MEMO".
        if (name.empty() || current.empty() || !EqualsNoCase(name, current)) {
            Ask(german ? "Das Bild wurde nicht gespeichert: Es gehört zum geöffneten Diktat im Diktatordner, "
                         "und dort ist kein Diktat dieses Namens geöffnet."
                       : "The picture was not saved: it belongs to the open dictation in the dictation folder, "
                         "and no dictation of this name is open there.",
                MB_OK | MB_ICONEXCLAMATION);
        } else if (!FileExists(bmp) ||
                   Ask((german ? "Dieses Diktat hat schon ein Bild. Soll es ersetzt werden?\r\n"
                               : "This dictation has a picture already. Replace it?\r\n") +
                           bmp,
                       MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // Checked before the save, so the failure text can tell whether an older picture
            // stays.
            const bool hadPicture = FileExists(bmp);
            vl::TWholeResult saved = SavePictureFile(camPicture_, bmp);
            if (saved.Ok())
                w_.ShowPicture(bmp);
            else
                Ask(PictureNotSavedText(bmp, saved, hadPicture, german), MB_OK | MB_ICONEXCLAMATION);
        }
    }
    // The white frame shows for 250 ms while messages keep being dispatched, so it repaints and
    // the window stays responsive. Handlers for those messages can run before the attach returns.
    DWORD start = GetTickCount();
    while (GetTickCount() - start < 250) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(10);
    }
    SetCamBorder(false);
}

// Invalidating makes CamProc redraw with or without the frame.
void vlePictureView::SetCamBorder(bool on) {
    camBorder_ = on;
    InvalidateRect(w_.Control(ctl::imgCAM), nullptr, TRUE);
}

// Copies the text and check mark of three main-menu entries by id, so a choice sends the same
// command as the main menu. The temporary menu is destroyed after PopUpMenu returns.
void vlePictureView::ShowPopup() {
    HMENU popup = CreatePopupMenu();
    HMENU menus = w_.MenuHandle();
    for (Menu m : {Menu::mnuWebcam, Menu::mnuScreenshot, Menu::mnuWebcamOptions}) {
        char text[128] = {};
        GetMenuStringA(menus, MenuId(m), text, sizeof text, MF_BYCOMMAND);
        AppendMenuA(popup, MF_STRING | (Checked(menus, m) ? MF_CHECKED : 0), MenuId(m), text);
    }
    POINT p;
    GetCursorPos(&p);
    w_.PopUpMenu(popup, p);
    DestroyMenu(popup);
}

// Sets the mode, stores it, then simulates a left click on the video button, which toggles the
// view: it opens if closed and closes if open.
void vlePictureView::mnuWebcam_Click() {
    SetCaptureMode(true);
    WriteKey(ini::WCSS, "WC");
    w_.Keypad().btnAudio_MouseDown(img::Video, vleKeypad::kLeft);
    w_.Keypad().btnAudio_MouseUp(img::Video, vleKeypad::kLeft);
}

void vlePictureView::mnuScreenshot_Click() {
    SetCaptureMode(false);
    WriteKey(ini::WCSS, "SS");
    w_.Keypad().btnAudio_MouseDown(img::Video, vleKeypad::kLeft);
    w_.Keypad().btnAudio_MouseUp(img::Video, vleKeypad::kLeft);
}

// The source dialog appears only when a capture window exists.
void vlePictureView::mnuWebcamOptions_Click() {
    if (vidCap_ && vidCap_->CaptureWindow()) vidCap_->SourceDialog();
}

bool vlePictureView::WebcamChecked() { return Checked(w_.MenuHandle(), Menu::mnuWebcam); }

// The two entries are always checked opposite to each other.
void vlePictureView::SetCaptureMode(bool webcam) {
    Check(w_.MenuHandle(), Menu::mnuWebcam, webcam);
    Check(w_.MenuHandle(), Menu::mnuScreenshot, !webcam);
}

// Takes ownership of the new bitmap and frees the previous one; null just empties the view.
void vlePictureView::ShowCamPicture(HBITMAP picture) {
    if (camPicture_) DeleteObject(camPicture_);
    camPicture_ = picture;
    InvalidateRect(w_.Control(ctl::imgCAM), nullptr, TRUE);
    w_.ArrangeForPicture();
}

// Once the property is gone, messages go straight to DefWindowProc. Background erasing is
// suppressed because WM_PAINT fills the client area black itself. The bitmap is stretched over the
// whole client area without keeping its aspect ratio.
LRESULT CALLBACK vlePictureView::CamProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<vlePictureView*>(GetPropA(wnd, kSelf));
    if (!self) return DefWindowProcA(wnd, msg, wp, lp);
    if (msg == WM_ERASEBKGND) return 1;
    if (msg != WM_PAINT) return CallWindowProcA(self->camDefault_, wnd, msg, wp, lp);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    RECT r;
    GetClientRect(wnd, &r);
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    BITMAP bm{};
    if (self->camPicture_ && GetObjectA(self->camPicture_, sizeof bm, &bm)) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, self->camPicture_);
        SetStretchBltMode(dc, HALFTONE);
        StretchBlt(dc, 0, 0, r.right, r.bottom, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        // The old object is restored before DeleteDC, so the bitmap is left selected nowhere and
        // can later be read by GetDIBits or deleted.
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    if (self->camBorder_) FrameRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EndPaint(wnd, &ps);
    return 0;
}

}  // namespace vlpc
