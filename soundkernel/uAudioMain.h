// The boundary of the sound kernel: ForceAudio (commands) and ReturnAudio
// (queries), the caller's SoundFileInfo record refreshed after every call,
// and the kernel-wide values behind them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "soundkernel/libshared/uUAFRW.h"
#include "soundkernel/uTools.h"

namespace vl {

#pragma pack(push, 1)
struct SoundFileInfo {
    int32_t BlockCount;
    int32_t FileSize;
    double Duration;    // seconds
    double SampleRate;
    uint8_t BitsPerSample;
    uint8_t Channels;
    uint8_t FormatTag;  // low byte of the WAVE format tag
    int32_t BlockAlign;
};
#pragma pack(pop)
static_assert(sizeof(SoundFileInfo) == 31, "SoundFileInfo is 31 packed bytes");

// Result codes of ForceAudio. A nonzero result is also kept as the last
// result (query 9).
enum : int32_t {
    AM_ERR_NONE = 0,
    AM_ERR_OPEN_FAILED = 2,
    AM_ERR_PLAY_START = 3,
    AM_ERR_RECORD_START = 5,
    AM_ERR_DEVICE_SETUP = 7,
    AM_ERR_BACKUP_FOLDER = 8,
    // Only "a file of that name exists" (another program's): command 266,
    // and command 259 when it is to make a new dictation's file.
    AM_ERR_RECORD_REFUSED = 9,
    AM_ERR_SOUNDPART = 10,
    AM_ERR_NO_VERFUEGUNG = 11,
    // Command 259: the file cannot be made or written for lack of room on its
    // disk. A file the kernel made for it and could not write is removed
    // again; a file it did not make is never touched. Also when a take on an
    // open file cannot start because the disk has no room for its first
    // buffer (the free space is asked for once at the start of a take).
    AM_ERR_DISK_FULL = 12,
    // As 12 for any other reason: read-only disk or folder, access denied,
    // write-protected, any other write error.
    AM_ERR_WRITE_FAILED = 13,
    // Kept as the last result when the input device failed during a take
    // (an error from the wave input, or its buffers stopped coming back).
    AM_ERR_INPUT_FAILED = 14,
    AM_ERR_EXCEPTION = 255,
};

// Recorder state codes (query 3).
enum : int32_t {
    rsNoFileLoaded = 0,
    rsStopped = 1,
    rsPlaying = 2,
    rsRecording = 4,
    rsPaused = 8,
    rsSeekBack = 16,
    rsSeekForward = 32,
    // A take stopped by a fault (set when it happens, kept until the next
    // command sets a state). The input is then stopped, neither active nor
    // paused; every whole block that reached the disk is kept and the header
    // says so. A following 259 starts a new take as usual, 258 closes as
    // usual. These codes never combine with others.
    rsDiskFull = 64,      // a write failed for lack of room
    rsWriteFailed = 128,  // a write failed otherwise
    rsInputFailed = 256,  // the input device failed or stopped delivering buffers
    rsFileLoaded = 1956,
};

// Command codes.
enum : int32_t {
    PLAYER_OPEN_SOUNDFILE = 1,
    PLAYER_CLOSE_SOUNDFILE = 2,
    PLAYER_PLAY_SOUNDFILE = 3,
    PLAYER_STOP_SOUNDFILE = 4,
    PLAYER_FASTFORWARD_SOUNDFILE = 5,
    PLAYER_REWIND_SOUNDFILE = 6,
    PLAYER_GOTOAUDIOPOS = 7,
    PLAYER_MUTE = 8,
    PLAYER_GET_VOLUME = 9,
    PLAYER_SET_VOLUME = 10,
    PLAYER_SET_PLAYBACK_RATE = 11,
    PLAYER_PAUSE_SOUNDFILE = 12,
    PLAYER_SET_BACKUPFILE = 13,
    PLAYER_PLAY_SILENT = 14,
    PLAYER_DEVICE = 15,
    PLAYER_SOUNDPART_COPY = 16,
    PLAYER_SOUNDPART_PASTE = 17,
    PLAYER_SOUNDPART_DELETE = 18,
    PLAYER_SOUNDPART_CUT = 19,
    PLAYER_QUICK_BACK = 20,
    PLAYER_PLAY_VERFUEGUNG = 21,
    PLAYER_SOUNDPARTS_EXPORT = 22,
    PLAYER_SET_FILTER = 23,
    PLAYER_SET_EQUALIZER = 24,
    RECORDER_OPEN_SOUNDFILE = 257,
    RECORDER_CLOSE_SOUNDFILE = 258,
    RECORDER_RECORD_SOUNDFILE = 259,
    RECORDER_VOICEACTIVATION = 260,
    RECORDER_DEVICE = 261,
    RECORDER_BEEP = 262,
    RECORDER_VOICEACTIVATION_STEP = 263,
    AM_RECORDER_BEEP1 = 264,
    RECORDER_RECORD_VERFUEGUNG = 265,
    // The file of a new dictation (text: its path): as 13 for the backup and
    // work paths, but a file of that path is never opened, deleted or
    // replaced: 9 when one exists. Command 259 makes the file later, only
    // where none exists.
    RECORDER_NEW_BACKUPFILE = 266,
    AM_PROGRAM_MODE = 512,
    AM_INIT_SYSTEM = 513,
    AM_DEINIT_SYSTEM = 514,
    AM_HANDLE_PROGRESS = 515,
    AM_HANDLE_TIME = 516,
};

// Query codes.
enum : int32_t {
    AM_QUERY_POSITION = 1,
    AM_QUERY_LEVEL = 2,
    AM_QUERY_STATE = 3,
    AM_QUERY_GET_MARKER = 4,
    AM_QUERY_SET_MARKER = 5,
    AM_QUERY_FILENAME = 6,
    AM_QUERY_INPUT_DEVICES = 7,
    AM_QUERY_OUTPUT_DEVICES = 8,
    AM_QUERY_LAST_ERROR = 9,
    AM_QUERY_MAX_VOICE_ENERGY = 10,
    AM_QUERY_HAS_VERFUEGUNG = 11,
};

class TVLAudioPlayer;

// The values of the loaded kernel (one set per library instance).
struct TKernel {
    std::unique_ptr<TVLAudioPlayer> mainPlayer;
    std::unique_ptr<TVLAudioPlayer> instructionRecorder;  // side player 2
    std::unique_ptr<TVLAudioPlayer> instructionPlayer;    // side player 3
    int32_t state = rsNoFileLoaded;
    double savedPosition = 0;
    uint8_t markers[kMarkerTableBytes] = {};
    int32_t lastResult = 0;
    HWND progressWindow = nullptr;
    HWND timeWindow = nullptr;
    int32_t outputDevice = -1;
    int32_t inputDevice = -1;
    int32_t voiceActivation = 0;
    int32_t voiceThreshold = 500;
    int32_t maxVoiceEnergy = 0;
    double volumeFactor = 1.0;
    double rateFactor = 1.0;
    int32_t blockSize = 8192;
    std::string backupPath, clipPath, tempPath, rawPath, insertPath;
    TFilterRecord filter;
    TEqualizerTable equalizer;
    TEqualizerCurve equalizerCurve;
    SoundFileInfo info = {};  // the kernel's copy of the last refresh
    bool forceBusy = false;
    bool returnBusy = false;
    int32_t spoolTicks = 0;
    int32_t accelerationCount = 0;
};

TKernel& Kernel();
// Frees every player (unload, tests).
void ResetKernel();

// The two exports (VLTSoundExports.cpp forwards to these).
int32_t ForceAudio(HWND wnd, int32_t command, int32_t* param, SoundFileInfo* info);
int32_t ReturnAudio(int32_t query, int32_t* intSlot, double* doubleSlot, char** textSlot, SoundFileInfo* info);

// Plain rules of the commands.
double VolumeFactorFor(double v);            // command 10
int32_t VoiceThresholdFor(int32_t step);     // command 263
// Number text in the user's regional format (blanks trimmed); throws
// EStreamError when it is not a number.
double ParseNumber(const char* text);
// "start#end" of the sound-part commands.
void ParseRange(const char* text, double& start, double& end);
// Fills info from a stream (duration with a held insert take); throws on read errors.
void FillSoundFileInfo(TUAFStream& stream, SoundFileInfo& info);

}  // namespace vl
