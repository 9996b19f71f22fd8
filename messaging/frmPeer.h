// The hidden form of a messaging component (never shown) with its receiving
// text box txtBox; peers put their messages into the box with WM_SETTEXT.
#pragma once

#include <functional>
#include <string>

#include "messaging/MessagingSide.h"

namespace vlmsg {

class frmPeer {
public:
    using TextHandler = std::function<void(const std::string&)>;
    // Loads the form; TextBox() is null when that failed.
    frmPeer(const MessagingSide& side, TextHandler onTextChanged);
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
    TextHandler onTextChanged_;
    void* form_ = nullptr;
    void* txtBox_ = nullptr;
};

}  // namespace vlmsg
