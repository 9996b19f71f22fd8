// A process-local ACM driver that offers PCM 16 bit -> MS ADPCM through the
// ordinary acmStream* calls, so the stream's write converter needs no second
// code path. Installed only where the platform cannot encode MS ADPCM.
#pragma once

namespace vl {

// True when PCM -> MS ADPCM streams can be opened afterwards (the platform's
// own encoder, or ours added to this process).
bool EnsureMsAdpcmEncoder();

// True when the platform could encode without ours (before any install).
bool PlatformEncodesMsAdpcm();

// Takes our driver out of the process's ACM again (before its code unloads).
void RemoveMsAdpcmEncoder();

}  // namespace vl
