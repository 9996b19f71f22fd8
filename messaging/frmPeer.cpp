/*
 * Gives each frmPeer a hidden popup form with a child edit box of a class registered in this
 * module. The box's GWLP_USERDATA points back to its frmPeer, so TextBoxProc can pass every
 * WM_SETTEXT to the TextReceiver once the stock edit procedure has stored the text. The first
 * construction registers both classes and later ones reuse them; UnregisterClasses removes them.
 * The destructor clears the back pointer before destroying the form, which also destroys its child
 * box.
 */
#include "messaging/frmPeer.h"

#include <windows.h>

namespace vlmsg {

namespace {

// Finds the module that contains this function rather than the process's executable, without
// adding a reference to it.
HINSTANCE OwnInstance() {
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&OwnInstance), &self);
    return self;
}

// The stock EDIT procedure, stored when the text-box class is registered and shared by every box
// of that class.
WNDPROC editProc = nullptr;

}  // namespace

frmPeer::frmPeer(const MessagingSide& side, TextReceiver& receiver) : side_(side), receiver_(receiver) {
    HINSTANCE inst = OwnInstance();
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExA(inst, side_.formClass, &wc)) {
        wc = WNDCLASSEXA{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = inst;
        wc.lpszClassName = side_.formClass;
        RegisterClassExA(&wc);
    }
    wc = WNDCLASSEXA{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExA(inst, side_.textBoxClass, &wc)) {
        // The text box is an edit box of a class of its own, so a sender can
        // tell a messaging box from any other window behind a stale handle.
        WNDCLASSEXA edit{};
        edit.cbSize = sizeof edit;
        // When the EDIT class cannot be queried, the constructor returns with both handles null,
        // so TextBox() reports the failure.
        if (!GetClassInfoExA(nullptr, "EDIT", &edit)) return;
        editProc = edit.lpfnWndProc;
        edit.lpfnWndProc = reinterpret_cast<WNDPROC>(&frmPeer::TextBoxProc);
        edit.hInstance = inst;
        edit.lpszClassName = side_.textBoxClass;
        RegisterClassExA(&edit);
    }
    HWND form = CreateWindowExA(0, side_.formClass, side_.formClass, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, inst,
                                nullptr);
    if (!form) return;
    HWND box = CreateWindowExA(0, side_.textBoxClass, "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10, 10, form, nullptr,
                               inst, nullptr);
    if (!box) {
        DestroyWindow(form);
        return;
    }
    // A limit of 0 raises the box's text limit to its maximum, so long messages are not cut.
    SendMessageA(box, EM_SETLIMITTEXT, 0, 0);
    // The back pointer is set only after creation; WM_SETTEXT messages arriving before this point
    // find null and are not reported.
    SetWindowLongPtrA(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    form_ = form;
    txtBox_ = box;
}

frmPeer::~frmPeer() {
    // Cleared first, so a WM_SETTEXT that arrives while the windows are being torn down finds no
    // receiver.
    if (txtBox_) SetWindowLongPtrA(static_cast<HWND>(txtBox_), GWLP_USERDATA, 0);
    if (form_) DestroyWindow(static_cast<HWND>(form_));
}

void frmPeer::ClearText() {
    if (txtBox_) SetWindowTextA(static_cast<HWND>(txtBox_), "");
}

void frmPeer::UnregisterClasses(const MessagingSide& side) {
    UnregisterClassA(side.textBoxClass, OwnInstance());
    UnregisterClassA(side.formClass, OwnInstance());
}

long __stdcall frmPeer::TextBoxProc(void* wnd, unsigned msg, unsigned wParam, long lParam) {
    HWND h = static_cast<HWND>(wnd);
    // The stock procedure runs first, so the new text is already in the box when it is read below.
    LRESULT r = CallWindowProcA(editProc, h, msg, wParam, lParam);
    if (msg == WM_SETTEXT) {
        auto* self = reinterpret_cast<frmPeer*>(GetWindowLongPtrA(h, GWLP_USERDATA));
        if (self) {
            int n = GetWindowTextLengthA(h);
            // Room for the terminator; the string is then cut to the count actually copied, and a
            // count of 0 or less leaves it empty.
            std::string text(static_cast<size_t>(n) + 1, '\0');
            n = GetWindowTextA(h, text.data(), n + 1);
            text.resize(static_cast<size_t>(n > 0 ? n : 0));
            // The receiver may destroy this frmPeer; after this call only the local r is used.
            self->receiver_.TextChanged(text);
        }
    }
    return r;
}

}  // namespace vlmsg
