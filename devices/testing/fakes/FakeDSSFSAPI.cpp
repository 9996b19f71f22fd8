// A stand-in for the vendor's serial foot-switch library "DSSFSAPI.dll": its
// three calls, each answering success (2).
#include <windows.h>

#include <cstdint>

extern "C" {

int32_t __stdcall CheckFootSwitch() { return 2; }
int32_t __stdcall OpenRSFootSW(HWND, int32_t) { return 2; }
int32_t __stdcall CloseRSFootSW() { return 2; }

}  // extern "C"
