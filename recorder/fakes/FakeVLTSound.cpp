// A stand-in for the sound kernel: every call is logged with its arguments
// and the caller's record as it came in; state, position, level, results
// and the file record are whatever the test scripted.
#include "recorder/fakes/FakeKernel.h"
#include "recorder/modKernel.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <vector>

using vlfake::FakeCall;
using vlpc::SoundFileInfo;

namespace {
std::vector<FakeCall> g_calls;
std::map<int32_t, int32_t> g_results;
int32_t g_state = 0;
double g_position = 0;
double g_level = -100;
bool g_loaded = false;
SoundFileInfo g_file;
bool g_pumping = false;  // commands run the thread's messages, as the kernel's device stops do
int32_t g_pumpAt = 0;    // only commands of this code do (0: every command)
bool g_busy = false;

// Commands whose slot the recorder fills with the address of a text.
bool TakesText(int32_t code) {
    switch (code) {
        case 1: case 3: case 7: case 10: case 11: case 13: case 14:
        case 16: case 17: case 18: case 19: case 20: case 258: case 266:
            return true;
        default:
            return false;
    }
}

void Refresh(SoundFileInfo* info) {
    if (!info) return;
    if (g_loaded)
        *info = g_file;
    else
        *info = SoundFileInfo{};
}

FakeCall Begin(int32_t kind, int32_t code, SoundFileInfo* info) {
    FakeCall c{};
    c.kind = kind;
    c.code = code;
    if (info) {
        c.formatTag = info->FormatTag;
        c.sampleRate = info->SampleRate;
    }
    return c;
}
}  // namespace

extern "C" {

int32_t __stdcall ForceAudio(HWND hwnd, int32_t command, int32_t* param, SoundFileInfo* info) {
    // Re-entered from the messages a command runs: as the kernel, 0 at once
    // and nothing done. Logged apart ('B'), so that tests see it was refused.
    FakeCall c = Begin(g_busy ? 'B' : 'F', command, info);
    if (g_busy) {
        c.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
        if (param) c.intParam = *param;
        g_calls.push_back(c);
        return 0;
    }
    c.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(hwnd));
    if (param) {
        c.intParam = *param;
        if (TakesText(command) && *param) {
            const char* t = reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(*param)));
            std::strncpy(c.text, t, sizeof c.text - 1);
        }
    }
    g_calls.push_back(c);
    Refresh(info);
    if (g_pumping && !g_busy && (g_pumpAt == 0 || g_pumpAt == command)) {
        // A command given from these messages finds the kernel busy and returns at once.
        g_busy = true;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        g_busy = false;
    }
    auto r = g_results.find(command);
    return r == g_results.end() ? 0 : r->second;
}

int32_t __stdcall ReturnAudio(int32_t query, int32_t* intSlot, double* doubleSlot, char** textSlot,
                              SoundFileInfo* info) {
    g_calls.push_back(Begin('R', query, info));
    switch (query) {
        case 1:
            if (g_loaded && doubleSlot) *doubleSlot = g_position;
            break;
        case 2:
            if (doubleSlot) *doubleSlot = g_loaded ? g_level : -100.0;
            break;
        case 3:
            if (intSlot) *intSlot = g_state;
            break;
        default:
            break;
    }
    Refresh(info);
    return 0;
}

void __stdcall FakeReset() {
    g_calls.clear();
    g_results.clear();
    g_state = 0;
    g_position = 0;
    g_level = -100;
    g_loaded = false;
    g_file = SoundFileInfo{};
    g_pumping = false;
    g_pumpAt = 0;
}

void __stdcall FakeSetFile(int32_t loaded, double durationSeconds, int32_t formatTag, double sampleRate) {
    g_loaded = loaded != 0;
    g_file = SoundFileInfo{};
    g_file.Duration = durationSeconds;
    g_file.FormatTag = static_cast<uint8_t>(formatTag);
    g_file.SampleRate = sampleRate;
    g_file.Channels = 1;
}

void __stdcall FakeClearLog() { g_calls.clear(); }

void __stdcall FakeSetState(int32_t state) { g_state = state; }
void __stdcall FakeSetPosition(double ms) { g_position = ms; }
void __stdcall FakeSetLevel(double level) { g_level = level; }
void __stdcall FakeSetResult(int32_t command, int32_t result) { g_results[command] = result; }
void __stdcall FakeSetPumping(int32_t on) { g_pumping = on != 0; }
void __stdcall FakeSetPumpAt(int32_t code) { g_pumpAt = code; }
int32_t __stdcall FakeCallCount() { return static_cast<int32_t>(g_calls.size()); }

int32_t __stdcall FakeGetCall(int32_t index, FakeCall* out) {
    if (index < 0 || index >= static_cast<int32_t>(g_calls.size()) || !out) return 0;
    *out = g_calls[index];
    return 1;
}

}  // extern "C"
