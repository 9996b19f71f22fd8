// The preferred sound devices of Windows and wave device numbers by name.
#pragma once

#include <string>

namespace vlpc {

std::string GetPreferredRecordDevice();
std::string GetPreferredPlaybackDevice();
// First device whose product name, trimmed, equals name ignoring case; -1 when none.
int GetWaveInDeviceIndex(const std::string& name);
int GetWaveOutDeviceIndex(const std::string& name);

}  // namespace vlpc
