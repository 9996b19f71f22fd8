// The outside codec libraries: VLSndCon.dll (AMR and VMO) and ConvWav16.dll.
// Each is loaded by full path from this library's own folder at its first
// use, never from the search path, and only once per process.
#pragma once

#include <windows.h>

#include <string>

namespace vl {

using TCodecProc = int32_t(__stdcall*)(const char* source, const char* target, HWND progress);
using TWriteFileProc = int32_t(__stdcall*)(const char* path, const char* text);

enum class TSndConEntry { VMO2WAV, AMR2WAV, WAV2AMR };

// The entry of VLSndCon.dll, or null when the library or the entry is missing.
TCodecProc SndConEntry(TSndConEntry which);
// "_WriteFile" of ConvWav16.dll, or null.
TWriteFileProc ConvWav16WriteFile();

// Folder (with its trailing backslash) of the module that holds this code.
std::string OwnFolder();

}  // namespace vl
