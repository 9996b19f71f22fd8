// A real top-level window of the tests, with a known outer rectangle.
#pragma once

#include <windows.h>
#include <ole2.h>

namespace olehelper::testing {

class OleTestWindow {
 public:
  OleTestWindow(int left, int top, int width, int height);
  ~OleTestWindow();
  OleTestWindow(const OleTestWindow&) = delete;
  OleTestWindow& operator=(const OleTestWindow&) = delete;
  HWND Handle() const { return hwnd_; }
  LONG HandleValue() const { return LONG(reinterpret_cast<LONG_PTR>(hwnd_)); }

 private:
  HWND hwnd_ = nullptr;
};

// OleInitialize for the test's thread for the life of the object.
class OleSession {
 public:
  OleSession() { ok_ = SUCCEEDED(OleInitialize(nullptr)); }
  ~OleSession() { if (ok_) OleUninitialize(); }
  bool ok() const { return ok_; }
 private:
  bool ok_ = false;
};

}  // namespace olehelper::testing
