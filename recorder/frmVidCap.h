// The webcam window: a small borderless window that owns the capture window
// of the first capture driver. While the video runs it grabs a frame every
// 80 ms, copies it to the clipboard and, in webcam mode, hands it to the main
// window's webcam picture. Its labels stop and start the video and open the
// driver's format and source dialogs. Without a camera it says so.
#pragma once

#include "recorder/CaptureApi.h"

#include <windows.h>

#include <string>

namespace vlpc {

// What the webcam window needs of the main window.
class IVidCapHost {
public:
    virtual ~IVidCapHost() = default;
    virtual bool WebcamChecked() { return false; }     // the menu entry mnuWebcam
    virtual void SetCaptureMode(bool webcam) {}         // check mnuWebcam (true) or mnuScreenshot
    virtual void ShowCamPicture(HBITMAP picture) {}     // the host owns the picture from then on
};

class frmVidCap {
public:
    // Control ids of the labels.
    static constexpr int lblPause = 101, lblSize = 102, lblSource = 103, Label1 = 104, lblStatus = 105;
    static constexpr UINT_PTR kTimerId = 1;
    static constexpr UINT kGrabInterval = 80;

    frmVidCap(HINSTANCE inst, IVidCapHost& host);
    ~frmVidCap();
    frmVidCap(const frmVidCap&) = delete;
    frmVidCap& operator=(const frmVidCap&) = delete;

    // Creates the window (hidden) and its capture window; the video starts stopped.
    bool Load();
    void Show(bool visible);
    void Unload();

    void SetCaptureConnected(bool connect);
    void Grab();
    void lblPause_Click();
    void lblSize_Click();
    void lblSource_Click();
    // The driver's source dialog from the recorder's webcam options entry.
    void SourceDialog();

    HWND Handle() const { return wnd_; }
    HWND CaptureWindow() const { return capture_; }
    bool Running() const { return timerOn_; }
    bool HasBorder(int labelId) const;
    // The text the window shows about its camera ("" while one answers).
    std::string StatusText() const;

private:
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Cap(UINT msg) const;
    void SetBorder(int labelId, bool on);
    void Dialog(int labelId, UINT message);
    void ResizeToPicture();
    void ArrangeLabels();
    void SayNoCamera(bool missing);

    HINSTANCE inst_;
    IVidCapHost& host_;
    HWND wnd_ = nullptr;
    HWND capture_ = nullptr;
    HWND tooltip_ = nullptr;
    bool timerOn_ = false;
    bool resizing_ = false;
    RECT pressRect_{};
};

}  // namespace vlpc
