// Scripting interface of the fake sound kernel that the recorder's tests load
// in place of VLTSound.dll: it logs every call and serves scripted values.
#pragma once

#include <cstdint>

namespace vlfake {

#pragma pack(push, 1)
struct FakeCall {
    int32_t kind;        // 'F' ForceAudio, 'R' ReturnAudio, 'B' ForceAudio refused: re-entered (busy)
    int32_t code;        // command or query
    uint32_t hwnd;       // first argument of ForceAudio
    int32_t intParam;    // the slot's value (commands that take an integer)
    char text[512];      // the text the slot pointed to (commands that take a text)
    uint8_t formatTag;   // the caller's record at the call
    double sampleRate;
};
#pragma pack(pop)

// Exports besides ForceAudio and ReturnAudio (stdcall, undecorated).
using FakeResetProc = void(__stdcall*)();
// loaded: a file is open (the record is refreshed from the values below, else zeroed).
using FakeSetFileProc = void(__stdcall*)(int32_t loaded, double durationSeconds, int32_t formatTag, double sampleRate);
using FakeSetStateProc = void(__stdcall*)(int32_t state);
using FakeSetPositionProc = void(__stdcall*)(double ms);
using FakeSetLevelProc = void(__stdcall*)(double level);
using FakeSetResultProc = void(__stdcall*)(int32_t command, int32_t result);
// on: every command runs the thread's waiting messages before it returns, as
// the kernel does while it stops its devices.
using FakeSetPumpingProc = void(__stdcall*)(int32_t on);
// Only commands of this code run the messages while pumping is on (0: all):
// what waits arrives inside that command of a verb.
using FakeSetPumpAtProc = void(__stdcall*)(int32_t code);
using FakeCallCountProc = int32_t(__stdcall*)();
using FakeGetCallProc = int32_t(__stdcall*)(int32_t index, FakeCall* out);

}  // namespace vlfake
