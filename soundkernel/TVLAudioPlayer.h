// The object behind every open dictation: the sound-file stream, one output
// and one input device, the 100 ms spooling timer and the spectrum work of
// the equaliser. It fills output buffers from the file and stores recorded
// buffers, and carries the transport the kernel's commands drive.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "soundkernel/libshared/uUAFRW.h"
#include "soundkernel/uAudioMain.h"

namespace vl {

class TAudioOut;
class TAudioIn;
class TTimer;
class TWaveTimer;
class TSpectrumWork;

// A held insert take that the file could not take whole (no room, a write
// refused) before anything of the dictation was changed; error is the
// platform's reason.
class ETakeNotMerged : public EStreamError {
public:
    ETakeNotMerged(const std::string& what, DWORD code) : EStreamError(what), error(code) {}
    DWORD error;
};

// Where recorded sound comes from. The input device in use; tests put a
// scripted source of known PCM in its place.
using TRecordSeam = bool (*)(int16_t* buffer, uint32_t bytes);

class TVLAudioPlayer : public IUAFHost {
public:
    // Opens path and sets the devices up; resultCode tells how it went
    // (0, 2 not a sound file, 7 device set-up failed). record is filled.
    TVLAudioPlayer(const std::string& path, SoundFileInfo& record);
    // Closes (below) when that was not done.
    ~TVLAudioPlayer() override;
    // Stops the devices, ends a take, writes the instruction part and
    // markers back and frees the stream. 0, or 12 (no room) / 13 (another
    // write error) when they could not be written back: they then stay in
    // the side file and the note, for the next open. Once only.
    int32_t Close();
    TVLAudioPlayer(const TVLAudioPlayer&) = delete;
    TVLAudioPlayer& operator=(const TVLAudioPlayer&) = delete;

    // Device callbacks (on the user-interface thread).
    bool FillBuffer(uint8_t* buffer, uint32_t& length, bool& spooling, double& endPosition);
    bool TakeBuffer(uint8_t* buffer, uint32_t& length);
    // Spooling timer callback (every 100 ms, acts every 8th tick).
    void SpoolTick();

    void SetMute(bool mute) { mute_ = mute; }
    bool Muted() const { return mute_; }
    bool HasDevices() const { return output && input; }

    // Transport of the commands.
    int32_t Play();                       // 3
    void PauseToggle();                   // 12
    void FastForward(int32_t step);       // 5
    void Rewind(int32_t step);            // 6
    void GotoPosition(double ms);         // 7
    void SetPlaybackRate(double factor);  // 11
    void QuickBack(double ms);            // 20
    int32_t StartRecording();             // 259 step 2 (and 1 after construction)
    void ToggleRecordPause();             // 259 step 3
    // Ends a recording: input stopped at once and unpaused. Whatever ends a
    // take (play, spooling, go to, quick back, a beep, editing, close), the
    // insert take it held goes into the file at the position it was recorded
    // at, so the next take starts a take of its own.
    void EndRecording(bool withProgress = true);
    // Ends a recording as above, then stops output at once and unpauses it.
    void StopAll();
    // The held insert take goes into the file at its position, with progress texts.
    void MergeInsertTake();
    // Command 13: merges an ".INT" file left by an interrupted take. 0 when
    // it went in whole or there is none; else 12 (no room) or 13, and the
    // take file stays, the dictation as it was, for the next try.
    int32_t MergeBackupInsert();
    // A take left by a crash that command 13 could not merge: merged now, as
    // a new insert take would otherwise replace its file. 0 when merged or
    // there is none, else 12 or 13 as above. The clock stays at the sound
    // it was at.
    int32_t MergeKeptTake();
    int32_t SoundPartCommand(int32_t command, int32_t* param);

    // A take stopped by a fault (rsDiskFull, rsWriteFailed, rsInputFailed):
    // the input stops taking sound at once and the state shows the fault.
    // Safe inside the take callback; the rest waits for SettleFault.
    void HaltTake(int32_t faultState);
    // Finishes a take a fault halted: the device closed, a held insert take
    // merged whole or dropped, the clock at the sound. Nothing without one.
    void SettleFault();
    int32_t PendingFault() const { return pendingFault_; }

    double OutputLevel() const;
    double InputLevel() const;
    bool OutputActive() const;
    bool InputActive() const;
    bool InputPaused() override;

    // IUAFHost
    void StreamCreated(TUAFStream& s) override;
    void StreamFreed(TUAFStream& s) override;
    void SetPositionClock(double ms) override;
    uint8_t* MarkerTable() override;
    void SetLastResult(int32_t code) override;

    std::unique_ptr<TAudioOut> output;
    std::unique_ptr<TAudioIn> input;
    std::string filePath;
    std::unique_ptr<TUAFStream> stream;
    bool stereoFile = false;
    int32_t spoolStep = 1;
    int32_t playSilent = 0;
    double partStart = 0, partEnd = 0;
    bool safeSpooling = false;
    uint32_t readBlock = 4096;
    double forwardSpeed = 0, rewindSpeed = 0;
    int32_t resultCode = 0;

    // The open file's stream. A player whose open failed holds none: this
    // throws EStreamError then, and the command that needs the file answers
    // 255 without touching it.
    TUAFStream& Stream();

    // Recorded sound from a seam in place of the microphone (tests).
    static void SetRecordSeam(TRecordSeam seam);

private:
    void SetUpDevices();
    bool StartOutput();
    void MergeTake(bool withProgress);

    // Ends a held insert take that the file cannot take whole: dropped, the
    // dictation keeps its sound as it was; the state and the last result say why.
    void DropTake(DWORD error);
    // The held insert take merged, or dropped as above when the file cannot
    // take it whole (false then).
    bool MergeOrDropTake(bool withProgress);

    bool mute_ = false;
    bool closed_ = false;
    int32_t pendingFault_ = 0;
    std::unique_ptr<TTimer> spoolTimer_;
    std::unique_ptr<TSpectrumWork> spectrum_;
    std::unique_ptr<TWaveTimer> waveTimer_;
    std::vector<int16_t> silence_;
};

// Result of command 259 for a file that could not be made (the platform's
// error): 9 only when a file of that name exists, 12 for no room, else 13.
int32_t MakeFileResult(DWORD error);
// Result of a command whose write the disk refused: 12 for no room, else 13.
int32_t WriteFaultResult(DWORD error);
// Whether the disk of the stream's file has room for the first recorded
// buffer of a take (bufferBytes of 16-bit mono PCM in the file's format):
// asked once when a take on an open file starts, so that a full disk answers
// 12 at once instead of a take that stops at its first buffer.
bool RoomForFirstBuffer(const TUAFStream& s, uint32_t bufferBytes, bool insert);

// Kernel operations that involve more than one player.
int32_t KernelRecord(bool insert, const SoundFileInfo* info);  // 259
int32_t KernelPlayInstructionPart();        // 21
int32_t KernelRecordInstructionPart();      // 265
// Ends a running instruction recording as command 265 does (the part is kept
// when it is 1000 ms or longer); nothing without one.
void KernelEndInstructionRecording();
void KernelBeep(int32_t command, int32_t param);  // 262, 264
// Plays a beep resource of the library to its end (beep player).
void PlayKernelBeep(const char* resource);
// Runs a command as the kernel itself (busy flag cleared, the kernel's own record).
int32_t InternalCommand(int32_t command, int32_t param);

}  // namespace vl
