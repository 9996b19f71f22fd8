// The fakes' "AMR" and "VMO" files: a magic line, then raw 8000 Hz 16-bit
// mono PCM. Enough to check what the converter hands over and takes back.
#pragma once

inline constexpr char kFakeAmrMagic[] = "#!AMR-FAKE\n";
inline constexpr char kFakeVmoMagic[] = "#!VMO-FAKE\n";
inline constexpr int kFakeMagicBytes = 11;
