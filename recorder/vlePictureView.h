// The main window's picture view: the webcam picture imgCAM with its two
// image buttons (3 opens and closes the view, 4 keeps the picture as the
// dictation's .bmp), the webcam window behind it, and the webcam and
// screenshot menu entries.
#pragma once

#include "recorder/frmVidCap.h"
#include "soundkernel/libshared/uWholeFile.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace vlpc {

class vleWindow;

// A picture saved as a 24-bit .bmp, written whole (a file there before is
// replaced only by the complete picture); the result says why it failed.
vl::TWholeResult SavePictureFile(HBITMAP picture, const std::string& path);

class vlePictureView : public IVidCapHost {
public:
    explicit vlePictureView(vleWindow& window);
    ~vlePictureView() override;
    vlePictureView(const vlePictureView&) = delete;
    vlePictureView& operator=(const vlePictureView&) = delete;

    // Start-up: the webcam window loaded, not shown.
    void Load();
    void Unload();

    // Presses of image button 3 (video or screenshot) and 4 (attach image).
    void ImagePress(int index, int button);
    bool ViewOpen() const;
    // The picture of imgCAM (owned by the view; null when empty).
    HBITMAP CamPicture() const { return camPicture_; }
    bool CamBorder() const { return camBorder_; }
    frmVidCap* VidCap() { return vidCap_.get(); }

    // Menu entries.
    void mnuWebcam_Click();
    void mnuScreenshot_Click();
    void mnuWebcamOptions_Click();

    // The questions and messages of the attach button: a message box over
    // the main window (its answer, IDYES ...); tests stand in for it.
    std::function<int(const std::string& text, UINT type)> Ask;

    // IVidCapHost
    bool WebcamChecked() override;
    void SetCaptureMode(bool webcam) override;
    void ShowCamPicture(HBITMAP picture) override;

private:
    static LRESULT CALLBACK CamProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    void OpenView();
    void CloseView();
    void AttachImage();
    void PressVideoButton();
    void SetCamBorder(bool on);
    void ShowPopup();

    vleWindow& w_;
    std::unique_ptr<frmVidCap> vidCap_;
    HBITMAP camPicture_ = nullptr;
    bool camBorder_ = false;
    RECT videoButtonRect_{};  // image button 3's place while the view is open
    WNDPROC camDefault_ = nullptr;
};

}  // namespace vlpc
