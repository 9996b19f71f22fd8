/*
 * Runs the webcam window. Load registers a popup class, creates the labels and tooltips, and
 * creates one child capture window through a factory that is loaded from a capture library on
 * first use. SetCaptureConnected connects or disconnects the driver and starts or kills a timer.
 * Each timer tick calls Grab, which has the driver grab a frame and copy it to the clipboard, then
 * passes a copy to the host when the host reports webcam mode. Label clicks arrive as STN_CLICKED
 * commands through WndProc and OnMessage, which find the object in the window's user data set on
 * WM_NCCREATE. The library name, module and factory pointer are file-level state shared by every
 * window until SetCaptureLibrary resets them.
 */
#include "recorder/frmVidCap.h"

#include "recorder/ApiSupport.h"
#include "recorder/modIni.h"

#include <commctrl.h>

namespace vlpc {

namespace {

constexpr const char* kClass = "VLVidCap";
constexpr const char* kCaptureTitle = "Verolan Windows PC Recorder Video Capture";
constexpr int kLabelWidth = 64, kLabelHeight = 16;

// The library CaptureWindowFactory loads, passed through SystemLibraryPath before loading.
std::string g_captureLibrary = "avicap32.dll";
// The loaded module and its capture-window creator are cached across windows until
// SetCaptureLibrary clears them.
HMODULE g_captureModule = nullptr;
CreateCaptureWindowProc g_createCapture = nullptr;

// The size of the picture on the clipboard, or false when it holds none.
bool ClipboardPictureSize(HWND owner, SIZE& size) {
    bool ok = false;
    // Opening fails while another window holds the clipboard, and the caller then keeps its
    // current size.
    if (!OpenClipboard(owner)) return false;
    if (HANDLE h = GetClipboardData(CF_BITMAP)) {
        BITMAP bm{};
        if (GetObjectA(h, sizeof bm, &bm)) {
            size = {bm.bmWidth, bm.bmHeight};
            // A zero-sized bitmap counts as no picture, so ResizeToPicture never shrinks the
            // window to nothing.
            ok = bm.bmWidth > 0 && bm.bmHeight > 0;
        }
    }
    CloseClipboard();
    return ok;
}

// Returns a DIB-section copy of the clipboard bitmap, or null; the clipboard keeps its own bitmap,
// and the caller owns the copy, which Grab hands to the host.
HBITMAP ClipboardPictureCopy(HWND owner) {
    HBITMAP copy = nullptr;
    if (!OpenClipboard(owner)) return nullptr;
    if (HANDLE h = GetClipboardData(CF_BITMAP))
        copy = static_cast<HBITMAP>(CopyImage(h, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    CloseClipboard();
    return copy;
}

}  // namespace

// Returns the cached creator, or else loads the library once and looks up capCreateCaptureWindowA.
// It is null when either step fails, and a failed lookup is tried again on the next call while the
// module stays loaded.
CreateCaptureWindowProc CaptureWindowFactory() {
    if (g_createCapture) return g_createCapture;
    if (!g_captureModule) g_captureModule = LoadLibraryA(SystemLibraryPath(g_captureLibrary).c_str());
    if (g_captureModule)
        g_createCapture = reinterpret_cast<CreateCaptureWindowProc>(
            reinterpret_cast<void*>(GetProcAddress(g_captureModule, "capCreateCaptureWindowA")));
    return g_createCapture;
}

// Frees any loaded module and drops the cached creator, so the next factory call loads the new
// library; an empty argument brings back avicap32.dll.
void SetCaptureLibrary(const std::string& nameOrPath) {
    if (g_captureModule) FreeLibrary(g_captureModule);
    g_captureModule = nullptr;
    g_createCapture = nullptr;
    g_captureLibrary = nameOrPath.empty() ? "avicap32.dll" : nameOrPath;
}

// The host is held by reference and must outlive the window.
frmVidCap::frmVidCap(HINSTANCE inst, IVidCapHost& host) : inst_(inst), host_(host) {}

// Unload is a no-op when Load never created the window.
frmVidCap::~frmVidCap() { Unload(); }

bool frmVidCap::Load() {
    // A second Load keeps the existing window.
    if (wnd_) return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = inst_;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kClass;
    // When the class already exists from an earlier window, registration fails, and
    // CreateWindowExA still finds the class.
    RegisterClassA(&wc);
    // Passing this as the create parameter lets WndProc bind the object on WM_NCCREATE, so wnd_ is
    // set before this call returns. Without WS_VISIBLE the window stays hidden until Show.
    wnd_ = CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClass, "Verolan", WS_POPUP | WS_CLIPCHILDREN, 60, 60,
                           160, 120, nullptr, nullptr, inst_, this);
    if (!wnd_) return false;
    // Labels start at 0,0 with a fixed 64x16 size, and ArrangeLabels later moves the three
    // clickable ones. SS_NOTIFY makes a click send STN_CLICKED to OnMessage.
    auto label = [&](int id, const char* text, DWORD style) {
        return CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_NOTIFY | style, 0, 0, kLabelWidth,
                               kLabelHeight, wnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst_, nullptr);
    };
    // The pause label starts bordered to match the stopped video: a border on lblPause means
    // stopped.
    label(lblPause, "   PAUSE", WS_BORDER);
    label(lblSize, "       SIZE", WS_BORDER);
    label(lblSource, "SOURCE", WS_BORDER);
    HWND brand = label(Label1, "Verolan", 0);
    // The brand label goes to the bottom-left of the initial 120-high client area, at y = 120 - 16
    // - 2 = 102, and ArrangeLabels never moves it.
    SetWindowPos(brand, nullptr, 2, 120 - kLabelHeight - 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    label(lblStatus, "", SS_CENTER);
    ShowWindow(GetDlgItem(wnd_, lblStatus), SW_HIDE);
    // 1. Tool tips.
    tooltip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, wnd_, nullptr, inst_, nullptr);
    struct Tip {
        int id;
        const char* text;
    };
    for (Tip t : {Tip{lblPause, "Stop/Start live video"}, Tip{lblSize, "Change picture size"},
                  Tip{lblSource, "Choose video capture source"}})
        AddToolTip(tooltip_, wnd_, GetDlgItem(wnd_, t.id), t.text);
    // 2. The capture window of the first driver.
    if (CreateCaptureWindowProc create = CaptureWindowFactory())
        capture_ = create(kCaptureTitle, 0, 0, 0, 160, 120, wnd_, 0);
    if (capture_) ShowWindow(capture_, SW_SHOW);
    // 3. Webcam or screenshot, unless the user chose.
    if (ReadKey(ini::WCSS).empty()) host_.SetCaptureMode(capture_ != nullptr);
    ArrangeLabels();
    // 4. The video starts stopped.
    SetCaptureConnected(false);
    // At this point the status shows only when no capture window was made; a camera that fails to
    // connect is reported on the first start.
    SayNoCamera(!capture_);
    return true;
}

void frmVidCap::Show(bool visible) {
    if (wnd_) ShowWindow(wnd_, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
}

// Disconnecting first stops the timer from calling Grab on a closed capture window and clears the
// frames this window put on the clipboard. The tooltip is owned by wnd_ and is destroyed with it.
void frmVidCap::Unload() {
    if (!wnd_) return;
    SetCaptureConnected(false);
    if (capture_) SendMessageA(capture_, WM_CLOSE, 0, 0);
    capture_ = nullptr;
    DestroyWindow(wnd_);
    wnd_ = nullptr;
    tooltip_ = nullptr;
}

// Every driver message is sent with zero parameters; without a capture window the result is 0,
// which callers read as failure.
LRESULT frmVidCap::Cap(UINT msg) const { return capture_ ? SendMessageA(capture_, msg, 0, 0) : 0; }

void frmVidCap::SetCaptureConnected(bool connect) {
    // The driver's reply decides whether the video can run; with no capture window it is 0.
    bool connected = Cap(connect ? cap::DriverConnect : cap::DriverDisconnect) != 0;
    // The frames put on the clipboard go with the video; whatever the user
    // copied there stays.
    HWND owner = GetClipboardOwner();
    // Clearing only when the capture window or this window owns the clipboard keeps anything
    // another program put there. If OpenClipboard fails, the frame stays.
    if (wnd_ && owner && (owner == capture_ || owner == wnd_) && OpenClipboard(wnd_)) {
        EmptyClipboard();
        CloseClipboard();
    }
    // A driver that does not connect has nothing to grab: the video stays stopped.
    bool run = connect && connected;
    if (wnd_) {
        if (run)
            SetTimer(wnd_, kTimerId, kGrabInterval, nullptr);
        else
            KillTimer(wnd_, kTimerId);
    }
    timerOn_ = run;
    // Only a start attempt updates the status: a failed connect shows the no-camera text and a
    // successful one hides it, while stopping leaves it as is.
    if (connect) SayNoCamera(!run);
}

// The clipboard fills on every tick even when the host declines the picture; only the copy to the
// host depends on webcam mode.
void frmVidCap::Grab() {
    if (!capture_) return;
    Cap(cap::GrabFrame);
    Cap(cap::EditCopy);
    if (!host_.WebcamChecked()) return;
    if (HBITMAP picture = ClipboardPictureCopy(wnd_)) host_.ShowCamPicture(picture);
}

// A label's border is its state: on lblPause it means stopped, and on the dialog labels it means
// their dialog is open.
bool frmVidCap::HasBorder(int labelId) const {
    return (GetWindowLongA(GetDlgItem(wnd_, labelId), GWL_STYLE) & WS_BORDER) != 0;
}

void frmVidCap::SetBorder(int labelId, bool on) {
    HWND l = GetDlgItem(wnd_, labelId);
    LONG style = GetWindowLongA(l, GWL_STYLE);
    SetWindowLongA(l, GWL_STYLE, on ? (style | WS_BORDER) : (style & ~WS_BORDER));
    // SWP_FRAMECHANGED makes the changed style take effect in the label's frame.
    SetWindowPos(l, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    InvalidateRect(l, nullptr, TRUE);
    UpdateWindow(l);
}

// Bordered means stopped, so clicking a bordered label starts the video and clicking an unbordered
// one stops it. With no camera, connect fails, timerOn_ stays false, and the border stays on.
void frmVidCap::lblPause_Click() {
    if (!HasBorder(lblPause)) {
        SetCaptureConnected(false);
        SetBorder(lblPause, true);
    } else {
        SetCaptureConnected(true);
        // Without a camera the video stays stopped, and the label says so.
        SetBorder(lblPause, !timerOn_);
    }
}

// The driver's dialog may change the picture format, so the window is refitted before the border
// is removed.
void frmVidCap::Dialog(int labelId, UINT message) {
    SetBorder(labelId, true);
    Cap(message);  // modal in the driver
    ResizeToPicture();
    SetBorder(labelId, false);
}

void frmVidCap::lblSize_Click() { Dialog(lblSize, cap::DlgVideoFormat); }
void frmVidCap::lblSource_Click() { Dialog(lblSource, cap::DlgVideoSource); }

// Works while the video is stopped by connecting just for the dialog; reconnecting only when the
// timer runs leaves the driver as it was.
void frmVidCap::SourceDialog() {
    if (!capture_) return;
    Cap(cap::DriverConnect);
    Cap(cap::DlgVideoSource);
    Cap(cap::DriverDisconnect);
    if (timerOn_) Cap(cap::DriverConnect);  // a running video goes on
}

void frmVidCap::ResizeToPicture() {
    // resizing_ guards against a nested call while one is in progress, and a minimized window is
    // not resized.
    if (!wnd_ || IsIconic(wnd_) || resizing_) return;
    resizing_ = true;
    // The fresh frame on the clipboard gives the picture size; a 320x240 format makes both the
    // window and the capture window 320x240.
    Grab();
    SIZE picture;
    if (ClipboardPictureSize(wnd_, picture)) {
        SetWindowPos(wnd_, nullptr, 0, 0, picture.cx, picture.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (capture_)
            SetWindowPos(capture_, nullptr, 0, 0, picture.cx, picture.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ArrangeLabels();
    }
    resizing_ = false;
}

// Stacks the three clickable labels right-aligned from y = 2 in steps of 18 (16 + 2): 2, 20, 38.
// The status label spans the full width and is centred vertically: in a 120-high client its y is
// 60 - 8 = 52.
void frmVidCap::ArrangeLabels() {
    RECT c;
    GetClientRect(wnd_, &c);
    int y = 2;
    for (int id : {lblPause, lblSize, lblSource}) {
        HWND l = GetDlgItem(wnd_, id);
        RECT r;
        GetWindowRect(l, &r);
        SetWindowPos(l, HWND_TOP, c.right - (r.right - r.left), y, 0, 0, SWP_NOSIZE);
        y += kLabelHeight + 2;
    }
    HWND status = GetDlgItem(wnd_, lblStatus);
    SetWindowPos(status, HWND_TOP, 0, c.bottom / 2 - kLabelHeight / 2, c.right, kLabelHeight, 0);
}

void frmVidCap::SayNoCamera(bool missing) {
    HWND status = GetDlgItem(wnd_, lblStatus);
    if (!status) return;
    SetWindowTextA(status, missing ? (IsGerman() ? "Keine Kamera gefunden" : "No camera found") : "");
    ShowWindow(status, missing ? SW_SHOW : SW_HIDE);
}

// Reads the text back only while the status label is visible, so hidden leftover text reads as
// empty.
std::string frmVidCap::StatusText() const {
    HWND status = GetDlgItem(wnd_, lblStatus);
    return status && (GetWindowLongA(status, GWL_STYLE) & WS_VISIBLE) ? WindowText(status) : "";
}

// WM_NCCREATE is the first message that carries the create parameter; messages before it, such as
// WM_GETMINMAXINFO, find no user data and go to DefWindowProcA.
LRESULT CALLBACK frmVidCap::WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<frmVidCap*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
        SetWindowLongPtrA(wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->wnd_ = wnd;
    }
    auto* self = reinterpret_cast<frmVidCap*>(GetWindowLongPtrA(wnd, GWLP_USERDATA));
    return self ? self->OnMessage(msg, wp, lp) : DefWindowProcA(wnd, msg, wp, lp);
}

LRESULT frmVidCap::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_TIMER:
            if (wp == kTimerId) Grab();
            return 0;
        case WM_COMMAND:
            if (HIWORD(wp) == STN_CLICKED) {
                switch (LOWORD(wp)) {
                    case lblPause: lblPause_Click(); break;
                    case lblSize: lblSize_Click(); break;
                    case lblSource: lblSource_Click(); break;
                    default: break;
                }
            }
            return 0;
        // Releasing the mouse capture and sending a caption press lets the system's move loop drag
        // the borderless window.
        case WM_LBUTTONDOWN:
            // The user drags the window by any point of it.
            GetWindowRect(wnd_, &pressRect_);
            ReleaseCapture();
            SendMessageA(wnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
            return 0;
        // Every static label gets white text on black, matching the black class background.
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wp);
            SetTextColor(dc, RGB(255, 255, 255));
            SetBkColor(dc, RGB(0, 0, 0));
            return reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH));
        }
        // Closing only hides the window; Unload is what destroys it.
        case WM_CLOSE: Show(false); return 0;
        default: break;
    }
    return DefWindowProcA(wnd_, msg, wp, lp);
}

}  // namespace vlpc
