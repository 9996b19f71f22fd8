// The error information a failed call of a helper left on the thread.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

namespace olehelper::testing {

struct ErrorText {
  std::string description, source;
};

// The thread's error information, taken (empty when there is none).
ErrorText TakeError();

}  // namespace olehelper::testing
