// What the fake DPM control and its tests share.
#pragma once

#include <windows.h>

namespace vl::dev::testing {

// The fake raises each scripted button when its control's window gets this
// message: a test that waits until none of them is left waits until every
// button was raised and handled.
inline constexpr UINT kFakeDpmButtonMessage = WM_APP + 1;

}  // namespace vl::dev::testing
