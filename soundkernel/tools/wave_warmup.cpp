// Opens and closes the wave-out and wave-in devices once. The test run calls
// it before starting tests in parallel: the first use of the audio driver in
// a new Wine prefix sets it up, and many processes doing that at once can
// leave some of them without a driver.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

int main() {
    WAVEFORMATEX fmt{};
    fmt.wFormatTag = WAVE_FORMAT_PCM;
    fmt.nChannels = 1;
    fmt.nSamplesPerSec = 11025;
    fmt.wBitsPerSample = 16;
    fmt.nBlockAlign = 2;
    fmt.nAvgBytesPerSec = 22050;
    HWAVEOUT out = nullptr;
    HWAVEIN in = nullptr;
    MMRESULT ro = waveOutOpen(&out, WAVE_MAPPER, &fmt, 0, 0, CALLBACK_NULL);
    if (ro == MMSYSERR_NOERROR) waveOutClose(out);
    MMRESULT ri = waveInOpen(&in, WAVE_MAPPER, &fmt, 0, 0, CALLBACK_NULL);
    if (ri == MMSYSERR_NOERROR) waveInClose(in);
    std::printf("wave devices: %u out (open %u), %u in (open %u)\n", waveOutGetNumDevs(), ro, waveInGetNumDevs(), ri);
    return 0;
}
