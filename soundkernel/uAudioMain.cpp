#include "soundkernel/uAudioMain.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mmsystem.h>

#include "soundkernel/AudioIO.h"
#include "soundkernel/TVLAudioPlayer.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/uDebugTap.h"
#include "soundkernel/uKernelState.h"

namespace vl {

TKernel& Kernel() {
    static TKernel kernel;
    return kernel;
}

void ResetKernel() {
    TKernel& k = Kernel();
    k.instructionPlayer.reset();
    k.instructionRecorder.reset();
    k.mainPlayer.reset();
    k.state = rsNoFileLoaded;
    k.forceBusy = k.returnBusy = false;
}

// ---------------------------------------------------------------- plain rules

double VolumeFactorFor(double v) {
    if (v == 0) v = 1;
    if (v > 0) return v / 4 + 1;
    return 5 / (std::fabs(v) / 4 + 5);
}

int32_t VoiceThresholdFor(int32_t step) {
    switch (step) {
    case 1: return 400;
    case 2: return 500;
    case 3: return 600;
    default: return step;
    }
}

double ParseNumber(const char* text) {
    if (!text) throw EStreamError("no number");
    std::string t = Trim(text);
    char sep[8] = ".";
    GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, sep, sizeof sep);
    if (sep[0] && sep[0] != '.') {
        for (char& c : t)
            if (c == sep[0]) c = '.';
            else if (c == '.') c = '\x01';  // a point is no separator here
    }
    if (t.empty()) throw EStreamError("'' is not a valid number");
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != 0 || !std::isfinite(v))
        throw EStreamError("'" + std::string(text) + "' is not a valid number");
    return v;
}

void ParseRange(const char* text, double& start, double& end) {
    std::string t = text ? text : "";
    size_t hash = t.find('#');
    if (hash == std::string::npos) throw EStreamError("range without '#'");
    start = ParseNumber(t.substr(0, hash).c_str());
    end = ParseNumber(t.substr(hash + 1).c_str());
}

void FillSoundFileInfo(TUAFStream& s, SoundFileInfo& info) {
    info.FileSize = static_cast<int32_t>(s.Size());
    info.BlockAlign = s.format.blockAlign;
    info.Channels = static_cast<uint8_t>(s.format.channels);
    info.SampleRate = s.format.samplesPerSec;
    info.BitsPerSample = static_cast<uint8_t>(s.format.bitsPerSample);
    info.BlockCount = s.format.blockAlign ? s.dataSize / s.format.blockAlign : 0;
    info.FormatTag = static_cast<uint8_t>(s.format.formatTag);
    double bytes = s.dataSize;
    if (s.insertStream) bytes += double(s.insertStream->Size()) - 4;
    info.Duration = s.format.avgBytesPerSec ? bytes / s.format.avgBytesPerSec : 0;
}

namespace {

void Refresh(SoundFileInfo* info) {
    TKernel& k = Kernel();
    SoundFileInfo r{};
    if (k.mainPlayer && k.mainPlayer->stream) {
        try {
            FillSoundFileInfo(*k.mainPlayer->stream, r);
        } catch (...) {
            // What was read stays; the copy is taken all the same.
        }
    }
    if (info) std::memcpy(info, &r, sizeof r);
    k.info = r;
    KernelFileValues().sampleRate = r.SampleRate;
    KernelFileValues().channels = r.Channels;
}

// Copies text into the caller's buffer and gives its length.
void PutText(const std::string& text, char** textSlot, int32_t* intSlot) {
    if (textSlot && *textSlot) std::memcpy(*textSlot, text.c_str(), text.size() + 1);
    if (intSlot) *intSlot = static_cast<int32_t>(text.size());
}

const char* SlotText(int32_t* param) {
    if (!param || *param == 0) return nullptr;
    return reinterpret_cast<const char*>(static_cast<uintptr_t>(static_cast<uint32_t>(*param)));
}

int32_t SlotInt(int32_t* param) { return param ? *param : 0; }

// Ends a running instruction playback and gives the main player back its clock.
void EndInstructionPlayback() {
    TKernel& k = Kernel();
    if (k.mainPlayer && k.instructionPlayer) {
        k.instructionPlayer->StopAll();
        k.instructionPlayer.reset();
        k.state = rsStopped;
        KernelClock().position = k.savedPosition;
    }
}

// Closes and frees the main player; the close's answer (0, 12, 13). An
// instruction recording is ended first, as command 265 ends it: the part goes
// into the file on close and nothing records into the side file after the
// close has taken it away.
int32_t FreeMainPlayer() {
    TKernel& k = Kernel();
    KernelEndInstructionRecording();
    const int32_t result = k.mainPlayer ? k.mainPlayer->Close() : 0;
    k.mainPlayer.reset();
    return result;
}

// Frees the main player before another file is opened: a close that could
// not write back is kept as the last result (what it could not write waits
// beside the file for the next open).
void FreeMainPlayerForOpen() {
    if (const int32_t closed = FreeMainPlayer()) Kernel().lastResult = closed;
}

int32_t RunCommand(HWND wnd, int32_t command, int32_t* param, SoundFileInfo* info);

}  // namespace

// Runs command as the kernel itself: busy flag cleared first, the kernel's own copy
// of the record passed.
int32_t InternalCommand(int32_t command, int32_t param) {
    TKernel& k = Kernel();
    const bool busy = k.forceBusy;
    k.forceBusy = false;
    int32_t slot = param;
    int32_t r = ForceAudio(nullptr, command, &slot, &k.info);
    // The outer command is still running: keep re-entry out for its rest.
    k.forceBusy = busy;
    return r;
}

namespace {

// A backup under 1000 bytes is a leftover of a recording that never got
// going: dropped, but only when it really holds no sound (empty, or a header
// whose data chunk has no bytes). A short file with sound in it, or one that
// is no sound file at all, is somebody's data and stays as it is.
bool IsEmptyLeftover(const std::string& path) {
    int64_t size = FileSizeOf(path);
    if (size < 0 || size >= 1000) return false;
    if (size == 0) return true;
    std::string bytes(static_cast<size_t>(size), '\0');
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD got = 0;
    BOOL ok = ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    if (!ok || got != bytes.size()) return false;
    if (bytes.compare(0, 4, "RIFF") != 0 || bytes.size() < 12 || bytes.compare(8, 4, "WAVE") != 0) return false;
    size_t at = bytes.find("data", 12);
    if (at == std::string::npos) return false;
    return bytes.size() <= at + 8;  // nothing after the data chunk's header
}

// Sets the backup path and the work paths beside it; false when the backup
// path's folder does not exist.
bool SetBackupPaths(const char* text) {
    TKernel& k = Kernel();
    std::string path = text ? Trim(text) : std::string();
    k.backupPath = path;
    k.clipPath = ChangeFileExt(path, ".CLP");
    k.tempPath = ChangeFileExt(path, ".TMP");
    k.rawPath = ChangeFileExt(path, ".RAW");
    k.insertPath = ChangeFileExt(path, ".INT");
    size_t slash = path.find_last_of("\\/");
    std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    DWORD a = GetFileAttributesA(folder.c_str());
    return !path.empty() && a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

int32_t OpenBackupFile(const char* text) {
    TKernel& k = Kernel();
    if (!SetBackupPaths(text)) return AM_ERR_BACKUP_FOLDER;
    const std::string& path = k.backupPath;
    // A bare header with a take beside it is a new dictation whose first
    // take was an insert take: it stays for the take.
    if (FileExists(path) && IsEmptyLeftover(path) && !FileExists(k.insertPath)) DeleteFileA(path.c_str());
    // A take left by an interrupted recording is kept until it is in the
    // dictation: a dictation that cannot take it whole now answers why.
    if (!FileExists(path)) {
        DeleteFileA(k.insertPath.c_str());
        return AM_ERR_NONE;
    }
    FreeMainPlayerForOpen();
    k.mainPlayer = std::make_unique<TVLAudioPlayer>(path, k.info);
    return k.mainPlayer->MergeBackupInsert();
}

// The backup of a new dictation: no file of that name may exist, and one
// that does is left as it is. A take left in the ".INT" file by an earlier
// dictation of that name is dropped, as command 13 drops it: it must not be
// merged into the new one when that is opened later.
int32_t NewBackupFile(const char* text) {
    TKernel& k = Kernel();
    if (!SetBackupPaths(text)) return AM_ERR_BACKUP_FOLDER;
    if (GetFileAttributesA(k.backupPath.c_str()) != INVALID_FILE_ATTRIBUTES) return AM_ERR_RECORD_REFUSED;
    DeleteFileA(k.insertPath.c_str());
    DeleteFileA(ChangeFileExt(k.backupPath, ".VFM").c_str());
    return AM_ERR_NONE;
}

int32_t RunCommand(HWND wnd, int32_t command, int32_t* param, SoundFileInfo* info) {
    TKernel& k = Kernel();
    TVLAudioPlayer* p = k.mainPlayer.get();
    switch (command) {
    case PLAYER_OPEN_SOUNDFILE: {
        const char* path = SlotText(param);
        FreeMainPlayerForOpen();
        k.mainPlayer = std::make_unique<TVLAudioPlayer>(path ? Trim(path) : std::string(), k.info);
        return k.mainPlayer->resultCode;
    }
    case PLAYER_CLOSE_SOUNDFILE: {
        const int32_t result = FreeMainPlayer();
        k.state = rsNoFileLoaded;
        return result;
    }
    case PLAYER_PLAY_SOUNDFILE:
        return p ? p->Play() : 0;
    case PLAYER_STOP_SOUNDFILE:
        if (p) {
            p->SetMute(false);
            k.state = rsStopped;
        }
        return 0;
    case PLAYER_FASTFORWARD_SOUNDFILE:
        if (p) p->FastForward(SlotInt(param));
        return 0;
    case PLAYER_REWIND_SOUNDFILE:
        if (p) p->Rewind(SlotInt(param));
        return 0;
    case PLAYER_GOTOAUDIOPOS:
        if (p) {
            const char* t = SlotText(param);
            p->GotoPosition(t ? ParseNumber(t) : 0.0);
        }
        return 0;
    case PLAYER_MUTE:
        if (p) p->SetMute(SlotInt(param) == 1);
        return 0;
    case PLAYER_SET_VOLUME:
        if (p) k.volumeFactor = VolumeFactorFor(ParseNumber(SlotText(param)));
        return 0;
    case PLAYER_SET_PLAYBACK_RATE:
        if (p) p->SetPlaybackRate(ParseNumber(SlotText(param)));
        return 0;
    case PLAYER_PAUSE_SOUNDFILE:
        if (p) p->PauseToggle();
        return 0;
    case PLAYER_SET_BACKUPFILE:
        return OpenBackupFile(SlotText(param));
    case RECORDER_NEW_BACKUPFILE:
        return NewBackupFile(SlotText(param));
    case PLAYER_PLAY_SILENT:
        if (p) p->playSilent = SlotInt(param);
        return 0;
    case PLAYER_DEVICE:
        k.outputDevice = SlotInt(param);
        return 0;
    case PLAYER_SOUNDPART_COPY:
    case PLAYER_SOUNDPART_PASTE:
    case PLAYER_SOUNDPART_DELETE:
    case PLAYER_SOUNDPART_CUT:
    case PLAYER_SOUNDPARTS_EXPORT:
        return p ? p->SoundPartCommand(command, param) : 0;
    case PLAYER_QUICK_BACK:
        if (p) p->QuickBack(ParseNumber(SlotText(param)));
        return 0;
    case PLAYER_PLAY_VERFUEGUNG:
        return p ? KernelPlayInstructionPart() : 0;
    case PLAYER_SET_FILTER:
        if (p && param && *param) {
            auto* rec = reinterpret_cast<const int32_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(*param)));
            const double rate = k.info.SampleRate;
            k.filter.on = rec[0];
            k.filter.bin1 = FrequencyToBin(rec[1], rate, p->readBlock);
            k.filter.bin2 = FrequencyToBin(rec[2], rate, p->readBlock);
            k.filter.bin3 = FrequencyToBin(rec[3], rate, p->readBlock);
            k.filter.bin4 = FrequencyToBin(rec[4], rate, p->readBlock);
            k.filter.field5 = rec[5];
        }
        return 0;
    case PLAYER_SET_EQUALIZER:
        if (p && param && *param) {
            auto* rec = reinterpret_cast<const int32_t*>(static_cast<uintptr_t>(static_cast<uint32_t>(*param)));
            k.equalizer.on = rec[0];
            int32_t n = std::clamp(rec[1], 0, kMaxEqualizerPairs);  // the table holds ten pairs
            k.equalizer.count = n;
            for (int i = 0; i < n; ++i)
                k.equalizer.pairs[i] = {FrequencyToBin(rec[2 + 2 * i], k.info.SampleRate, p->readBlock),
                                        rec[3 + 2 * i]};
            k.equalizerCurve.Build(k.equalizer);
        }
        return 0;
    case RECORDER_CLOSE_SOUNDFILE: {
        // The player goes whatever stopping it raised: one left open keeps
        // its devices, and the library could not be unloaded with them.
        int32_t result = 0;
        if (p) {
            try {
                p->StopAll();
                PumpMessages();
            } catch (...) {
                result = AM_ERR_EXCEPTION;
            }
        }
        const int32_t closed = FreeMainPlayer();
        k.state = rsNoFileLoaded;
        return result ? result : closed;
    }
    case RECORDER_RECORD_SOUNDFILE:
        return KernelRecord(SlotInt(param) != 0, info);
    case RECORDER_VOICEACTIVATION:
        k.voiceActivation = SlotInt(param) == 1 ? 1 : 0;
        return 0;
    case RECORDER_DEVICE:
        k.inputDevice = SlotInt(param);
        return 0;
    case RECORDER_BEEP:
    case AM_RECORDER_BEEP1:
        KernelBeep(command, SlotInt(param));
        return 0;
    case RECORDER_VOICEACTIVATION_STEP:
        k.voiceThreshold = VoiceThresholdFor(SlotInt(param));
        return 0;
    case RECORDER_RECORD_VERFUEGUNG:
        return p ? KernelRecordInstructionPart() : 0;
    case AM_HANDLE_PROGRESS:
        k.progressWindow = wnd;
        return 0;
    case AM_HANDLE_TIME:
        k.timeWindow = wnd;
        return 0;
    default:  // 9, 257, 512, 513, 514 and unknown codes
        return 0;
    }
}

}  // namespace

int32_t ForceAudio(HWND wnd, int32_t command, int32_t* param, SoundFileInfo* info) {
    TKernel& k = Kernel();
    if (k.forceBusy) return 0;
    // Asking for the volume changes nothing: with a file open it returns at once.
    if (command == PLAYER_GET_VOLUME && k.mainPlayer) return 0;
    k.forceBusy = true;
    int32_t result = 0;
    try {
        // A take that a fault stopped inside a device callback is finished
        // before the command acts on the player.
        if (k.mainPlayer) k.mainPlayer->SettleFault();
        if (k.instructionRecorder) k.instructionRecorder->SettleFault();
        EndInstructionPlayback();
        result = RunCommand(wnd, command, param, info);
    } catch (...) {
        result = AM_ERR_EXCEPTION;
        if (k.mainPlayer) {
            try {
                k.mainPlayer->SetMute(false);
                if (!k.mainPlayer->HasDevices()) FreeMainPlayer();
            } catch (...) {
            }
        }
        DebugTap(dkText, 0, 0, "OvVLAudioPlayer:=nil");
    }
    DebugTap(dkCommand, command, k.state);
    if (result != 0) k.lastResult = result;
    Refresh(info);
    k.forceBusy = false;
    return result;
}

int32_t ReturnAudio(int32_t query, int32_t* intSlot, double* doubleSlot, char** textSlot, SoundFileInfo* info) {
    TKernel& k = Kernel();
    if (k.returnBusy) return 0;
    k.returnBusy = true;
    TVLAudioPlayer* p = k.mainPlayer.get();
    bool refresh = true;
    switch (query) {
    case AM_QUERY_POSITION:
        if (p && doubleSlot)
            *doubleSlot = (k.instructionPlayer || k.instructionRecorder) ? k.savedPosition : KernelClock().position.load();
        break;
    case AM_QUERY_LEVEL:
        if (doubleSlot) {
            if (p && k.state == rsPlaying) *doubleSlot = p->OutputLevel();
            else if (p && k.state == rsRecording) *doubleSlot = p->InputLevel();
            else {
                *doubleSlot = -100.0;
                refresh = !p;  // in other states with a file open the record is left alone
            }
        }
        break;
    case AM_QUERY_STATE:
        if (intSlot) *intSlot = k.state;
        break;
    case AM_QUERY_GET_MARKER:
        if (p && intSlot && doubleSlot && *intSlot >= 0 && *intSlot < kMarkerCount)
            std::memcpy(doubleSlot, k.markers + *intSlot * 8, 8);
        break;
    case AM_QUERY_SET_MARKER:
        if (p && intSlot && doubleSlot && *intSlot >= 0 && *intSlot < kMarkerCount &&
            std::memcmp(k.markers + *intSlot * 8, doubleSlot, 8) != 0) {
            std::memcpy(k.markers + *intSlot * 8, doubleSlot, 8);
            // Kept beside the file at once: they must outlive the program.
            if (p->stream) p->stream->KeepNote();
        }
        break;
    case AM_QUERY_FILENAME:
        if (p) PutText(p->filePath, textSlot, intSlot);
        break;
    case AM_QUERY_INPUT_DEVICES:
    case AM_QUERY_OUTPUT_DEVICES: {
        std::string list = query == AM_QUERY_INPUT_DEVICES ? WaveInDeviceList() : WaveOutDeviceList();
        if (!list.empty()) PutText(list, textSlot, intSlot);
        break;
    }
    case AM_QUERY_LAST_ERROR:
        if (doubleSlot) *doubleSlot = k.lastResult;
        k.lastResult = 0;
        break;
    case AM_QUERY_MAX_VOICE_ENERGY:
        if (intSlot) *intSlot = k.maxVoiceEnergy;
        break;
    case AM_QUERY_HAS_VERFUEGUNG:
        if (intSlot) *intSlot = (p && p->stream && !p->stream->instructionPath.empty()) ? 1 : 0;
        break;
    default:
        break;
    }
    if (refresh) Refresh(info);
    k.returnBusy = false;
    return 0;
}

}  // namespace vl
