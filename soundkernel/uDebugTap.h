// The debug tap: while a window titled "VLTSound-Debug-Fenster" exists, every
// command and its resulting state (and a few free texts) are mirrored to the
// text boxes whose handles the debug program left in the registry. There is
// no log file; without the debug window nothing is read and nothing is sent.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl {

enum TDebugKind { dkCommand = 0, dkText = 2 };

// The kernel's own name of a command code ("PLAYER_OPEN_SOUNDFILE", ...), or
// "Unknown Command" outside codes 1-21, 257-264 and 512-516.
const char* CommandName(int32_t command);
// "rsNoFileLoaded", ... for the named states; empty for any other code.
const char* StateName(int32_t state);
// Command text: the name, and " - " plus the state name for a known command
// and a named state.
std::string CommandDebugText(int32_t command, int32_t state);

// Kind 0 sends CommandDebugText to "txtForceHandle", kind 2 sends text as it
// is to "txtReturnHandle". Handles are read afresh on every call.
void DebugTap(TDebugKind kind, int32_t command, int32_t state, const std::string& text = {});

}  // namespace vl
