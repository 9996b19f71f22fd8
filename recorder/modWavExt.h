// The .wav file association of the recorder ("Phonaris").
#pragma once

#include <windows.h>

#include <string>

namespace vlpc {

// classesRoot: HKEY_CLASSES_ROOT, or a key standing in for it.
// Makes the recorder the handler of .wav; the handler found before is
// remembered (value "PreviousHandler" of the "Phonaris" key). The command
// quotes the program path and the file argument.
void RegisterWavExtension(HKEY classesRoot = HKEY_CLASSES_ROOT, const std::string& programPath = "");
// When .wav is "Phonaris" or unset: the remembered handler goes back, or
// "SoundRec" when none was remembered. Another program's association stays.
void RestoreWavExtension(HKEY classesRoot = HKEY_CLASSES_ROOT);
// The open command registered for programPath.
std::string WavOpenCommand(const std::string& programPath);

}  // namespace vlpc
