// The hidden form of a messaging component (never shown) with its receiving
// text box txtBox; peers put their messages into the box with WM_SETTEXT.
#pragma once

#include <string>

#include "messaging/MessagingSide.h"

namespace vlmsg {

// Hears each change of the box's text. It may destroy the form from inside
// the call: nothing of the form is touched after it returns.
class TextReceiver {
public:
    virtual ~TextReceiver() = default;
    virtual void TextChanged(const std::string& text) = 0;
};

class frmPeer {
public:
    // Loads the form; TextBox() is null when that failed.
    frmPeer(const MessagingSide& side, TextReceiver& receiver);
    ~frmPeer();
    frmPeer(const frmPeer&) = delete;
    frmPeer& operator=(const frmPeer&) = delete;

    void* TextBox() const { return txtBox_; }
    void ClearText();

    // Unregisters the window classes when the library leaves the process.
    static void UnregisterClasses(const MessagingSide& side);

private:
    static long __stdcall TextBoxProc(void* wnd, unsigned msg, unsigned wParam, long lParam);
    const MessagingSide& side_;
    TextReceiver& receiver_;
    void* form_ = nullptr;
    void* txtBox_ = nullptr;
};

}  // namespace vlmsg
