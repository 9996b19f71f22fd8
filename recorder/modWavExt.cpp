#include "recorder/modWavExt.h"

#include "recorder/ApiSupport.h"
#include "recorder/modRegistry.h"

namespace vlpc {

namespace {
const char* kProgId = "Phonaris";
const char* kPrevious = "PreviousHandler";
}  // namespace

std::string WavOpenCommand(const std::string& programPath) { return "\"" + programPath + "\" \"%1\""; }

void RegisterWavExtension(HKEY classesRoot, const std::string& programPath) {
    std::string prev = GetRegString(classesRoot, ".wav", "");
    if (prev != kProgId) SaveRegString(classesRoot, kProgId, kPrevious, prev);
    SaveRegString(classesRoot, ".wav", "", kProgId);
    SaveRegString(classesRoot, "Phonaris\\shell\\open\\command", "",
                  WavOpenCommand(programPath.empty() ? ProgramPath() : programPath));
}

void RestoreWavExtension(HKEY classesRoot) {
    // Only the recorder's own association is undone; an empty or another
    // program's value was not set by it and stays as it is.
    if (GetRegString(classesRoot, ".wav", "") != kProgId) return;
    std::string prev = GetRegString(classesRoot, kProgId, kPrevious);
    if (prev.empty() || prev == kProgId)
        DeleteRegValue(classesRoot, ".wav", "");  // .wav had no handler before
    else
        SaveRegString(classesRoot, ".wav", "", prev);
}

}  // namespace vlpc
