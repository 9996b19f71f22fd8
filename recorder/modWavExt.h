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
// When .wav is "Phonaris" (the recorder's own association): the remembered
// handler goes back, or the value is removed when none was remembered. An
// unset value and another program's association stay as they are.
void RestoreWavExtension(HKEY classesRoot = HKEY_CLASSES_ROOT);
// The open command registered for programPath.
std::string WavOpenCommand(const std::string& programPath);

}  // namespace vlpc
