/*
 * Creates a plain popup window of a class registered once per process, and destroys the window
 * with the object.
 */
#include "olehelper/testing/OleTestWindow.h"

namespace olehelper::testing {
namespace {

const char kClassName[] = "OleGlue32TestWindow";

ATOM RegisterTestClass() {
  // The function-local static runs registration on the first call only, so later windows reuse the
  // class.
  static ATOM atom = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kClassName;
    return RegisterClassA(&wc);
  }();
  return atom;
}

}  // namespace

OleTestWindow::OleTestWindow(int left, int top, int width, int height) {
  RegisterTestClass();
  hwnd_ = CreateWindowExA(0, kClassName, "OleGlue32 test", WS_POPUP, left, top, width, height, nullptr, nullptr,
                          GetModuleHandleA(nullptr), nullptr);
}

OleTestWindow::~OleTestWindow() {
  if (hwnd_) DestroyWindow(hwnd_);
}

}  // namespace olehelper::testing
