// Process-wide values of the recorder's main window that the core routines
// (transport verbs, dictation files, timers) and the window share.
#pragma once

#include "recorder/modKernel.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace vlpc {

inline constexpr int32_t rsNoFileLoaded = 0;
inline constexpr int32_t rsStopped = 1;
inline constexpr int32_t rsPlaying = 2;
inline constexpr int32_t rsRecording = 4;
inline constexpr int32_t rsPaused = 8;
inline constexpr int32_t rsSeekBack = 16;
inline constexpr int32_t rsSeekForward = 32;
// A take the kernel stopped by itself, kept until the next command: its file
// had no room, could not be written otherwise, or the input device failed.
inline constexpr int32_t rsDiskFull = 64;
inline constexpr int32_t rsWriteFailed = 128;
inline constexpr int32_t rsInputFailed = 256;
inline constexpr int32_t rsFileLoaded = 1956;
inline constexpr int32_t rsSpooling = 4096;  // the recorder's own value

struct VleValues {
    std::string CurrentSoundFile;  // full path of the open dictation, "" when none
    SoundFileInfo SoundInfo;       // refreshed by every kernel call
    HWND IpcWindowHandle = nullptr;  // first argument of the kernel calls (settings key IPC)
    int32_t InputDeviceIndex = -1;   // -1: the wave mapper
    int32_t OutputDeviceIndex = -1;
    int32_t VosValue = 1;
    std::string VosStepText = "2";
    int AudioQuality = 0;
    int32_t RecorderState = rsNoFileLoaded;
    bool RecordFlag = false;
    bool InsertFlag = false;
    bool InsertArmed = false;
    bool StopAtStart = false;
    double PlaybackRate = 1.0;
    bool ReplayFlag = false;       // set by the keypad and the position bar
    bool PlayAgainMark = false;    // "play" at the end moved back 2.5 s
    bool TakeActive = false;       // a recording was started by the dispatcher
    bool TakeIsInsert = false;     // the running take inserts
    bool FileHasSound = false;     // the opened file has a length (keypad, drag-out read it)
    int32_t OneShotPending = 0;    // the one-shot timer's pending interval
    // Format of a new dictation as chosen by "new"/"newgsm".
    uint8_t NewFormatTag = 0;
    double NewSampleRate = 0;
    // Start-up values.
    bool CompressedFormat = true;
    int32_t RecordSampleRate = 22050;
    // Shared with the keypad, the window tracking and the options panel.
    bool NameEditing = false;
    bool RecordKeyActive = false;
    bool SpoolActive = false;
    bool OptionsOpen = false;
    bool MainWindowActivated = false;
    bool WebcamButtonFlag = true;  // settings key WCAMV
    // The USB handset is the sound device: chosen (settings key USBPhone) and connected.
    bool UsbPhone = false;
    bool PhoneTransferActive = false;
    bool MailBusy = false;  // a dictation is being mailed; the keypad ignores keys
};

extern VleValues vle;

}  // namespace vlpc
