// Binding of the sound kernel VLTSound.dll: its two stdcall functions,
// resolved on the first call from the library beside the program (full path).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

namespace vlpc {

#pragma pack(push, 1)
// The caller-owned record every kernel call refreshes (31 bytes, no gaps).
struct SoundFileInfo {
    int32_t BlockCount = 0;
    int32_t FileSize = 0;
    double Duration = 0;  // seconds
    double SampleRate = 0;
    uint8_t BitsPerSample = 0;
    uint8_t Channels = 0;
    uint8_t FormatTag = 0;
    int32_t BlockAlign = 0;
};
#pragma pack(pop)
static_assert(sizeof(SoundFileInfo) == 31, "SoundFileInfo is the kernel's packed 31-byte record");

using ForceAudioProc = int32_t(__stdcall*)(HWND, int32_t, int32_t*, SoundFileInfo*);
using ReturnAudioProc = int32_t(__stdcall*)(int32_t, int32_t*, double*, char**, SoundFileInfo*);

// Result of a call when the kernel library or its functions cannot be found.
inline constexpr int32_t kKernelMissing = -1;
// Result of a command given while another runs (from the messages a waiting
// command lets run). The kernel would answer 0 and do nothing, which reads as
// done; the command is not sent to it, and nothing was done.
inline constexpr int32_t kKernelBusy = -2;
// Result of a command withheld because the recorder is closing (see
// WithholdKernelCommands): not sent, nothing was done.
inline constexpr int32_t kKernelWithheld = -3;
// True for the answers above: the command was never carried out.
inline bool KernelCommandNotSent(int32_t result) {
    return result == kKernelMissing || result == kKernelBusy || result == kKernelWithheld;
}

// Full path of the library: by default VLTSound.dll in the program's folder.
// Setting it (tests: a fake kernel) drops an earlier binding.
void SetSoundKernelPath(const std::string& fullPath);
std::string SoundKernelPath();
// Binds now if not yet bound; true when both functions are available.
bool BindSoundKernel();
HMODULE SoundKernelModule();
void UnloadSoundKernel();

int32_t ForceAudio(HWND wnd, int32_t command, int32_t* param, SoundFileInfo* info);
// True while a command runs: several commands let the thread's window messages
// run while they wait (device stops, beeps), and the kernel answers a command
// given from there at once, without carrying it out.
bool KernelCommandRunning();
// Runs each time the outermost running command has returned.
void SetKernelCommandEndHandler(std::function<void()> handler);
// While on, commands are answered kKernelWithheld without reaching the kernel:
// a verb interrupted by a close must not start anything the close would have
// to undo (a take that records after the quit). The withheld-command handler
// runs first and may end the verb there instead.
void WithholdKernelCommands(bool on);
bool KernelCommandsWithheld();
// Runs for each command withheld, before it is answered kKernelWithheld, and
// at each CheckKernelCommandsWithheld while they are: the verb queue ends the
// verb there (it may throw).
void SetKernelCommandWithheldHandler(std::function<void()> handler);
// A step that goes to the kernel whether or not it sends a command (a "pause"
// while paused sends none): while commands are withheld, it is one all the same.
void CheckKernelCommandsWithheld();
int32_t ReturnAudio(int32_t query, int32_t* intSlot, double* doubleSlot, char** textSlot, SoundFileInfo* info);

// Command with a text parameter: the slot holds the address of a zero-
// terminated copy of text, which is taken back after the call.
int32_t ForceAudioText(HWND wnd, int32_t command, std::string& text, SoundFileInfo* info);
int32_t ForceAudioInt(HWND wnd, int32_t command, int32_t value, SoundFileInfo* info);

}  // namespace vlpc
