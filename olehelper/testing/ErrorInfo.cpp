/*
 * Takes the thread's COM error object, if any, and copies its description and source into narrow
 * strings.
 */
#include "olehelper/testing/ErrorInfo.h"

#include "olehelper/ComSupport.h"

namespace olehelper::testing {

ErrorText TakeError() {
  ErrorText e;
  IErrorInfo* info = nullptr;
  // GetErrorInfo gives S_FALSE when no error was set, and the result then stays empty.
  if (GetErrorInfo(0, &info) == S_OK && info) {
    BSTR d = nullptr, s = nullptr;
    info->GetDescription(&d);
    info->GetSource(&s);
    e.description = BstrToAnsi(d);
    e.source = BstrToAnsi(s);
    SysFreeString(d);
    SysFreeString(s);
    info->Release();
  }
  return e;
}

}  // namespace olehelper::testing
