/*
 * Loads the sound kernel and sends every call through its two resolved entry points.
 * BindSoundKernel resolves ForceAudio and ReturnAudio together or not at all, and remembers a
 * failure until UnloadSoundKernel or SetSoundKernelPath clears it. ForceAudio refuses a command
 * while another is running or while commands are withheld, and runs the end handler when the
 * outermost command returns; ReturnAudio queries pass neither check. The text and int helpers
 * build the parameter slot that ForceAudio hands on.
 */
#include "recorder/modKernel.h"

#include "recorder/ApiSupport.h"

#include <vector>

namespace vlpc {

namespace {
std::string g_path;
HMODULE g_module = nullptr;
ForceAudioProc g_force = nullptr;
ReturnAudioProc g_return = nullptr;
bool g_failed = false;  // remembered so the timers do not probe the disk on every tick
int g_commandDepth = 0;  // commands running, counting those given from inside one
std::function<void()> g_commandEnd;
bool g_withheld = false;
std::function<void()> g_withheldHandler;
}  // namespace

void UnloadSoundKernel() {
    if (g_module) FreeLibrary(g_module);
    g_module = nullptr;
    g_force = nullptr;
    g_return = nullptr;
    // Clearing the failure lets the next bind try the library again.
    g_failed = false;
}

void SetSoundKernelPath(const std::string& fullPath) {
    UnloadSoundKernel();
    // Unloading first frees any library bound from the old path before the new one is stored.
    g_path = fullPath;
}

std::string SoundKernelPath() { return g_path.empty() ? ProgramFolder() + "\\VLTSound.dll" : g_path; }

bool BindSoundKernel() {
    if (g_force && g_return) return true;
    if (g_failed) return false;
    // A full path: the library is never taken from the current folder or the search path.
    g_module = LoadLibraryExA(SoundKernelPath().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (g_module) {
        g_force = reinterpret_cast<ForceAudioProc>(reinterpret_cast<void*>(GetProcAddress(g_module, "ForceAudio")));
        g_return =
            reinterpret_cast<ReturnAudioProc>(reinterpret_cast<void*>(GetProcAddress(g_module, "ReturnAudio")));
    }
    // A library missing either export is freed at once, so a half binding is never kept.
    if (!g_force || !g_return) {
        if (g_module) FreeLibrary(g_module);
        g_module = nullptr;
        g_force = nullptr;
        g_return = nullptr;
        g_failed = true;
        return false;
    }
    return true;
}

HMODULE SoundKernelModule() { return g_module; }

int32_t ForceAudio(HWND wnd, int32_t command, int32_t* param, SoundFileInfo* info) {
    if (!BindSoundKernel()) return kKernelMissing;
    // The busy test comes before the withheld test, so a nested command while withheld is answered
    // busy and does not run the withheld handler.
    if (g_commandDepth > 0) return kKernelBusy;
    if (g_withheld) {
        // The handler runs before the answer and may throw, in which case no result is returned at
        // all.
        CheckKernelCommandsWithheld();
        return kKernelWithheld;
    }
    // Raised before the call so commands given from the messages the kernel runs while waiting see
    // it and are refused; the end handler runs only when the count is back at zero.
    ++g_commandDepth;
    int32_t r = g_force(wnd, command, param, info);
    if (--g_commandDepth == 0 && g_commandEnd) g_commandEnd();
    return r;
}

bool KernelCommandRunning() { return g_commandDepth > 0; }

void SetKernelCommandEndHandler(std::function<void()> handler) { g_commandEnd = std::move(handler); }

void WithholdKernelCommands(bool on) { g_withheld = on; }
bool KernelCommandsWithheld() { return g_withheld; }

void SetKernelCommandWithheldHandler(std::function<void()> handler) { g_withheldHandler = std::move(handler); }

void CheckKernelCommandsWithheld() {
    if (g_withheld && g_withheldHandler) g_withheldHandler();
}

int32_t ReturnAudio(int32_t query, int32_t* intSlot, double* doubleSlot, char** textSlot, SoundFileInfo* info) {
    if (!BindSoundKernel()) return kKernelMissing;
    // Queries are not counted or withheld, so they reach the kernel even while a command runs.
    return g_return(query, intSlot, doubleSlot, textSlot, info);
}

int32_t ForceAudioText(HWND wnd, int32_t command, std::string& text, SoundFileInfo* info) {
    // Room beyond the text: the kernel copies without a bound into caller buffers.
    std::vector<char> buf(text.size() + 1 + MAX_PATH, '\0');
    text.copy(buf.data(), text.size());
    int32_t slot = static_cast<int32_t>(reinterpret_cast<intptr_t>(buf.data()));
    int32_t r = ForceAudio(wnd, command, &slot, info);
    // The last byte is forced to zero so reading back stops inside the buffer even if the kernel
    // filled it; the text ends at the first zero the kernel left.
    buf.back() = '\0';
    text.assign(buf.data());
    return r;
}

int32_t ForceAudioInt(HWND wnd, int32_t command, int32_t value, SoundFileInfo* info) {
    // The kernel gets the address of this local copy, so anything it writes there never reaches
    // the caller.
    return ForceAudio(wnd, command, &value, info);
}

}  // namespace vlpc
