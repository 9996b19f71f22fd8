// A stand-in for the vendor's USB foot-switch library "DSSUSBF.dll": the four
// calls the device library takes, answering as scripted (2 is success), and
// pedals that reach the window given to OpenUSBFootSW with message 1525.
#include <windows.h>

#include <cstdint>
#include <string>

namespace {

int32_t gInfoResult = 2, gPresent = 1, gOpenResult = 2, gCloseResult = 2;
HWND gWindow = nullptr;
std::string gCalls;

void Log(const std::string& call) {
    gCalls += call;
    gCalls += '\n';
}

}  // namespace

extern "C" {

int32_t __stdcall GetFootSWInfo(int32_t* present) {
    Log("GetFootSWInfo");
    if (present) *present = gPresent;
    return gInfoResult;
}

int32_t __stdcall OpenUSBFootSW(HWND window, int32_t reserved) {
    Log("OpenUSBFootSW " + std::to_string(reserved));
    if (gOpenResult == 2) gWindow = window;
    return gOpenResult;
}

int32_t __stdcall GetFootSWStatus(int32_t* status) {
    Log("GetFootSWStatus");
    if (status) *status = 0;
    return 2;
}

int32_t __stdcall CloseUSBFootSW(int32_t reserved) {
    Log("CloseUSBFootSW " + std::to_string(reserved));
    if (gCloseResult == 2) gWindow = nullptr;
    return gCloseResult;
}

// What the next calls answer.
void __stdcall FakeFootSWScript(int32_t infoResult, int32_t present, int32_t openResult, int32_t closeResult) {
    gInfoResult = infoResult;
    gPresent = present;
    gOpenResult = openResult;
    gCloseResult = closeResult;
}

// A pedal: message 1525 with code in wParam to the window of the open. FALSE
// when no switch is open.
BOOL __stdcall FakeFootSWPress(WPARAM code) {
    if (!gWindow || !IsWindow(gWindow)) return FALSE;
    SendMessageA(gWindow, 1525, code, 0);
    return TRUE;
}

// The calls made since the last take, one per line.
int __stdcall FakeFootSWTakeCalls(char* buf, int size) {
    const int n = static_cast<int>(gCalls.size());
    if (buf && size > 0) lstrcpynA(buf, gCalls.c_str(), size);
    gCalls.clear();
    return n;
}

}  // extern "C"
