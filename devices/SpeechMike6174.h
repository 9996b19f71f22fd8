// Device code 2: the hand microphone behind the MCI device "DictCtrl",
// opened under the alias "spmike". Its driver notifies the host window with
// message 0x700 and a key code in lParam; the module's window procedure turns
// the codes into event texts. SetSMLamp sets the microphone's lamp through
// the same alias (opening it when needed).
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <string>

namespace vl::dev {

// The message the microphone's driver notifies its window with.
constexpr UINT DictCtrlNotifyMessage = 0x700;

// The command strings, exactly as the microphone's driver is sent them.
inline constexpr const char* kMciOpenForDevice = "open DictCtrl alias spmike notify shareable";
inline constexpr const char* kMciOpenForLamp = "open  DictCtrl alias spmike notify shareable";
inline constexpr const char* kMciActivate = "activate spmike";
inline constexpr const char* kMciClose = "close spmike";
inline constexpr const char* kMciCloseAll = "close all";

// "display spmike state " + "stop " / "record " / "recstby " (state 0, 1, 2;
// nothing for another state) + "overwrite" / "insert" (insert 0 / 1; only
// when state is not 0).
std::string LampCommand(int32_t insert, int32_t state);

// The state word a notification code (lParam of 0x700) stands for, or 0 for
// a code the microphone does not send.
uint32_t DictCtrlStateOf(LPARAM code);

// The MCI string interface (mciSendStringA's shape); tests wrap it.
using TMciSendString = MCIERROR(WINAPI*)(LPCSTR command, LPSTR ret, UINT retLength, HWND notify);
void SetMciSendString(TMciSendString send);  // null: the platform's

// Sends one command with a 511-character return buffer and the notification
// window; an error's text is fetched but not reported further. A failed
// "close spmike" is followed by "close all". The command's MCI result.
MCIERROR SendMciCommand(const std::string& command, HWND notify);

// True while the alias "spmike" is open (by code 2 or by SetSMLamp).
bool MciOpen();

// The window SetSMLamp gives MCI for notifications: the recorder window of
// the pocket-recorder keys (code 103), null until that device was opened.
void SetLampNotifyWindow(HWND window);

// The export SetSMLamp: 0 after a lamp command, 1 when the lamp was switched
// off (or nothing was open), 0 after a failure.
int32_t SetSMLamp(int32_t on, int32_t insert, int32_t state);

namespace SpeechMike6174 {
// Always 0. The window is not checked: a window of this process gets the
// module's procedure (and its events), any other window only the driver's
// notifications.
int32_t Open(HWND host);
int32_t Close();
bool IsOpen();
}  // namespace SpeechMike6174

}  // namespace vl::dev
