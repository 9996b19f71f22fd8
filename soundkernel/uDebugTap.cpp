/*
 * Sends a text for each kernel call to a debug window, and does nothing unless a top-level window
 * with the debug title exists. Command calls get a text built from the command number and the
 * state. Every other kind passes its own text through. The target control for each kind is a
 * handle kept as a DWORD value under a per-user registry key, and the text is delivered with
 * WM_SETTEXT.
 */
#include "soundkernel/uDebugTap.h"

namespace vl {

namespace {

const char* const kDebugWindowTitle = "VLTSound-Debug-Fenster";
const char* const kHandleKey = "Software\\Verolan\\Communication\\DebugSoundHandles";

// Returns nullptr when the key cannot be opened, or when the value is missing or is not a
// REG_DWORD. Otherwise the 32-bit value is widened to a window handle.
HWND ReadHandle(const char* value) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kHandleKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return nullptr;
    DWORD type = 0, v = 0, size = sizeof v;
    HWND h = nullptr;
    if (RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
        h = reinterpret_cast<HWND>(static_cast<UINT_PTR>(v));
    RegCloseKey(key);
    return h;
}

}  // namespace

const char* CommandName(int32_t command) {
    switch (command) {
    case 1: return "PLAYER_OPEN_SOUNDFILE";
    case 2: return "PLAYER_CLOSE_SOUNDFILE";
    case 3: return "PLAYER_PLAY_SOUNDFILE";
    case 4: return "PLAYER_STOP_SOUNDFILE";
    case 5: return "PLAYER_FASTFORWARD_SOUNDFILE";
    case 6: return "PLAYER_REWIND_SOUNDFILE";
    case 7: return "PLAYER_GOTOAUDIOPOS";
    case 8: return "PLAYER_MUTE";
    case 9: return "PLAYER_GET_VOLUME";
    case 10: return "PLAYER_SET_VOLUME";
    case 11: return "PLAYER_SET_PLAYBACK_RATE";
    case 12: return "PLAYER_PAUSE_SOUNDFILE";
    case 13: return "PLAYER_SET_BACKUPFILE";
    case 14: return "PLAYER_PLAY_SILENT";
    case 15: return "PLAYER_DEVICE";
    case 16: return "PLAYER_SOUNDPART_COPY";
    case 17: return "PLAYER_SOUNDPART_PASTE";
    case 18: return "PLAYER_SOUNDPART_DELETE";
    case 19: return "PLAYER_SOUNDPART_CUT";
    case 20: return "PLAYER_QUICK_BACK";
    case 21: return "PLAYER_PLAY_VERFUEGUNG";
    case 257: return "RECORDER_OPEN_SOUNDFILE";
    case 258: return "RECORDER_CLOSE_SOUNDFILE";
    case 259: return "RECORDER_RECORD_SOUNDFILE";
    case 260: return "RECORDER_VOICEACTIVATION";
    case 261: return "RECORDER_DEVICE";
    case 262: return "RECORDER_BEEP";
    case 263: return "RECORDER_VOICEACTIVATION_STEP";
    case 264: return "AM_RECORDER_BEEP1";
    case 512: return "AM_PROGRAM_MODE";
    case 513: return "AM_INIT_SYSTEM";
    case 514: return "AM_DEINIT_SYSTEM";
    case 515: return "AM_HANDLE_PROGRESS";
    case 516: return "AM_HANDLE_TIME";
    default: return "Unknown Command";
    }
}

// The states are single bit values, apart from 0 and 1956, so a combined value such as 10 (playing
// plus paused) gets an empty name.
const char* StateName(int32_t state) {
    switch (state) {
    case 0: return "rsNoFileLoaded";
    case 1: return "rsStopped";
    case 2: return "rsPlaying";
    case 4: return "rsRecording";
    case 8: return "rsPaused";
    case 16: return "rsSeekBack";
    case 32: return "rsSeekForward";
    case 64: return "rsDiskFull";
    case 128: return "rsWriteFailed";
    case 256: return "rsInputFailed";
    case 1956: return "rsFileLoaded";
    default: return "";
    }
}

// The state is appended only for a known command with a named state. For example, command 3 with
// state 2 gives "PLAYER_PLAY_SOUNDFILE - rsPlaying", while state 3 gives just
// "PLAYER_PLAY_SOUNDFILE".
std::string CommandDebugText(int32_t command, int32_t state) {
    std::string t = CommandName(command);
    const char* s = StateName(state);
    if (t != "Unknown Command" && *s) t += std::string(" - ") + s;
    return t;
}

void DebugTap(TDebugKind kind, int32_t command, int32_t state, const std::string& text) {
    // This runs first, so without the debug window no registry read or text building happens.
    if (!FindWindowA(nullptr, kDebugWindowTitle)) return;
    std::string t;
    HWND target = nullptr;
    // dkCommand goes to the force handle, and any other kind goes to the return handle.
    if (kind == dkCommand) {
        t = CommandDebugText(command, state);
        target = ReadHandle("txtForceHandle");
    } else {
        t = text;
        target = ReadHandle("txtReturnHandle");
    }
    // Built per call: any length goes out whole.
    if (target) SendMessageA(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
}

}  // namespace vl
