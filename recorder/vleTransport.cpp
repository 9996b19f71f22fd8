#include "recorder/vleTransport.h"

#include "recorder/ApiSupport.h"
#include "recorder/clsCommand.h"
#include "recorder/modIni.h"
#include "recorder/modKernel.h"
#include "recorder/modMicWatch.h"
#include "recorder/modSound.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"
#include "recorder/vleSeams.h"
#include "recorder/vleTimers.h"
#include "recorder/vleValues.h"
#include "recorder/vleVerbQueue.h"

#include <windows.h>

#include <cmath>

namespace vlpc {

unsigned StartupWaitMs = 10000;

namespace {

struct Calls {
    int32_t result = 0;
    void Note(int32_t r) {
        if (r != 0 && result == 0) result = r;
    }
};

int32_t FileCommand(int32_t code) {
    // The kernel may hand the text back changed; the file path follows it.
    return ForceAudioText(vle.IpcWindowHandle, code, vle.CurrentSoundFile, &vle.SoundInfo);
}

int32_t IntCommand(int32_t code, int32_t value, HWND wnd) { return ForceAudioInt(wnd, code, value, &vle.SoundInfo); }

void Devices(Calls& c) {
    c.Note(IntCommand(kc::RecorderDevice, vle.InputDeviceIndex, nullptr));
    c.Note(IntCommand(kc::PlayerDevice, vle.OutputDeviceIndex, nullptr));
}

void VoiceStep(Calls& c) {
    c.Note(IntCommand(kc::VoiceActivationStep, static_cast<int32_t>(ParseLong(vle.VosStepText)), vle.IpcWindowHandle));
}

void UseNewFormat(uint8_t tag, double rate) {
    vle.NewFormatTag = tag;
    vle.NewSampleRate = rate;
    vle.SoundInfo.FormatTag = tag;
    vle.SoundInfo.SampleRate = rate;
}

// The kernel takes the format of a new file from the record at the first
// record command, but every call refreshes the record (all zero while no
// file is loaded): the chosen format is written again just before it.
void RestoreNewFormat() {
    if (vle.SoundInfo.FormatTag == 0 && vle.NewFormatTag != 0) {
        vle.SoundInfo.FormatTag = vle.NewFormatTag;
        vle.SoundInfo.SampleRate = vle.NewSampleRate;
    }
}

// A name refused because a file of it exists is tried again with the next
// free one; bounded, should names keep being taken under the recorder.
constexpr int kNameTries = 100;

// The backup path of a new dictation. The kernel never touches a file of
// that name (another program may have made one since the name was chosen):
// the dictation then moves on to the next free name.
int32_t NewFileCommand() {
    int32_t r = FileCommand(kc::NewBackupFile);
    for (int i = 0; r == kc::RecordRefused && i < kNameTries && MoveNewDictationToFreeName(); ++i)
        r = FileCommand(kc::NewBackupFile);
    return r;
}

// Tells each take the kernel stopped by itself once.
TakeFaultWatch takeFaults;
// The dictation's length when the running insert take started: a take the
// kernel could not merge whole leaves it so.
double takeStartMs = 0;

// Starts the take; the result of code 259.
int32_t StartTake(Calls& c, bool insert) {
    RestoreNewFormat();
    c.Note(IntCommand(kc::Beep, 1, vle.IpcWindowHandle));
    c.Note(IntCommand(kc::VoiceActivation, vle.VosValue, vle.IpcWindowHandle));
    RestoreNewFormat();
    if (insert) takeStartMs = GetAudioTimeMs();
    int32_t r = IntCommand(kc::RecordSoundfile, insert ? 1 : 0, vle.IpcWindowHandle);
    // The kernel makes a new dictation's file only where none exists. A file
    // of its name made since "new" (the user may record long after) stays
    // as it is; the take goes to the next free name. Only that answer moves
    // on: a folder that is full or cannot be written takes no other name.
    for (int i = 0; r == kc::RecordRefused && i < kNameTries && MoveNewDictationToFreeName(); ++i) {
        r = NewFileCommand();
        if (r != 0) break;
        RestoreNewFormat();
        r = IntCommand(kc::RecordSoundfile, insert ? 1 : 0, vle.IpcWindowHandle);
    }
    // Any other answer of the kernel comes after it made the file (or with a
    // file open already); a file it could not write it has removed again,
    // and a command never sent made nothing.
    if (r != kc::RecordRefused && !TakeRefused(r) && !KernelCommandNotSent(r)) NewDictationFileMade();
    if (r == 0) takeFaults.TakeStarted();
    c.Note(r);
    return r;
}

// "play" at the end of a stopped or paused file replays its last 2.5 s.
void PlayEndRule() {
    double len = GetAudioTimeMs();
    double pos = std::nearbyint(GetAudioPosition());
    if (len < pos + 500) {
        double to = len - 2500;
        if (to < 1) to = 1;
        SetAudioPosition(to);
        if (!vle.ReplayFlag) {
            vle.PlayAgainMark = true;
            Seams().display->SetPlayPicture(true);
        }
    }
}

// The keypad after a pause, by the position: 2 at the beginning, 3 at the
// end, 4 in the middle.
void ShowPausedKeypad() {
    vle.InsertFlag = false;
    vle.TakeIsInsert = false;
    IStateDisplay& d = *Seams().display;
    d.ResetRecordLimitWarnings();
    double pos = GetAudioPosition();
    if (pos == 0)
        d.UpdateButtons(2);
    else if (pos >= GetAudioTimeMs() - 250)
        d.UpdateButtons(3);
    else
        d.UpdateButtons(4);
}

// A take the kernel stopped because its file could not be written or the
// microphone went away: the keypad shows the pause, the display the
// dictation's real length, and the user is told once.
void TellStoppedTake() {
    // Not from inside a verb or a kernel command (their loops run the
    // timers): a later tick tells it.
    if (RecorderBusy()) return;
    TakeFault fault = takeFaults.Step(vle.RecorderState);
    if (fault == TakeFault::None) return;
    VleSeams& s = Seams();
    const bool insertLost = vle.TakeIsInsert && GetAudioTimeMs() <= takeStartMs;
    vle.RecordKeyActive = false;
    ShowPausedKeypad();
    s.display->RefreshDisplay();
    s.display->ShowPosition();
    s.window->TellTakeStopped(TakeStoppedText(fault, vle.CurrentSoundFile, insertLost, IsGerman()));
}

void PumpUntilActivated() {
    DWORD start = GetTickCount();
    // A close that came meanwhile ends the wait: it is carried out next.
    while (!vle.MainWindowActivated && !KernelCommandsWithheld() && GetTickCount() - start < StartupWaitMs) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(m.wParam));
                return;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
}

}  // namespace

bool ChooseNewFormat(const std::string& networkDrive, int audioQuality, uint8_t& formatTag, double& sampleRate) {
    if (!networkDrive.empty()) {
        formatTag = 49;
        sampleRate = 11025;
        return true;
    }
    switch (audioQuality) {
        case 0: formatTag = 49; sampleRate = 11025; return true;
        case 1: formatTag = 1; sampleRate = 11025; return true;
        case 2: formatTag = 1; sampleRate = 22050; return true;
        default: return false;
    }
}

namespace {

int32_t RunTransportVerb(const std::string& verb) {
    VleSeams& s = Seams();
    Calls c;
    // An insert take started from the menu ends before the next verb. Only a
    // running take: the same command would start a new one otherwise.
    bool insertEnded = false;
    if (vle.InsertArmed) {
        vle.InsertArmed = false;
        if (GetAudioState() == rsRecording) {
            c.Note(IntCommand(kc::RecordSoundfile, 1, vle.IpcWindowHandle));
            insertEnded = GetAudioState() != rsRecording;
        }
    }
    if (vle.OptionsOpen) s.display->RefreshOptionsLevel();
    vle.RecorderState = GetAudioState();
    s.display->SetPlayPicture(false);

    if (verb == "bof") {
        SetAudioPosition(0);
        s.display->ResetRecordLimitWarnings();
        s.display->UpdateButtons(2);
    } else if (verb == "close" || verb == "send") {
        // A new dictation the kernel made no file for is no dictation to report.
        bool hadFile = !vle.CurrentSoundFile.empty() && !CurrentDictationUnmade();
        if (hadFile) ReportDictation();
        const std::string closed = vle.CurrentSoundFile;
        int32_t r = FileCommand(kc::CloseSoundfile);
        c.Note(r);
        // Not sent (the kernel was busy with another command): the
        // dictation is still open and stays current.
        if (KernelCommandNotSent(r)) return r;
        // Closed, but its instruction part and markers wait beside it.
        const std::string failed = CloseFailedText(r, closed, IsGerman());
        if (!failed.empty()) s.window->TellCloseFailed(failed);
        // A close the kernel did not carry out is no closed dictation to report.
        if (hadFile && r == 0) NotifyServer(verb == "send" ? 6 : 4);
        ClearReport();
        s.files->ClearPicture();
        vle.SoundInfo.Duration = 0;
        s.display->ClearPositionTexts();
        ShowFileInfo("");
        s.display->ResetRecordLimitWarnings();
        vle.RecordFlag = false;
        vle.InsertFlag = false;
        vle.TakeActive = false;
        vle.TakeIsInsert = false;
        vle.FileHasSound = false;
        s.display->UpdateButtons(1);
    } else if (verb == "eof") {
        SetAudioPosition(GetAudioTimeMs());
        s.display->UpdateButtons(3);
    } else if (verb == "ff" || verb == "rew") {
        if (vle.RecorderState != rsSpooling) {
            c.Note(IntCommand(verb == "ff" ? kc::FastForward : kc::Rewind, 10, vle.IpcWindowHandle));
            s.display->UpdateButtons(6);
        }
    } else if (verb == "new" || verb == "newgsm") {
        Devices(c);
        c.Note(NewFileCommand());
        uint8_t tag = vle.SoundInfo.FormatTag;
        double rate = vle.SoundInfo.SampleRate;
        if (verb == "newgsm") {
            UseNewFormat(49, 11025);
        } else if (ChooseNewFormat(ReadKey(ini::NetworkDrive), vle.AudioQuality, tag, rate)) {
            UseNewFormat(tag, rate);
        } else {
            UseNewFormat(vle.SoundInfo.FormatTag, vle.SoundInfo.SampleRate);
        }
        VoiceStep(c);
        ApplyBoost();
        if (verb == "newgsm") s.display->ShowPosition();
        s.display->ResetRecordLimitWarnings();
        vle.RecordFlag = false;
        vle.InsertFlag = false;
        vle.TakeActive = false;
        vle.TakeIsInsert = false;
        s.display->UpdateButtons(1);
    } else if (verb == "open") {
        Devices(c);
        const int32_t merged = FileCommand(kc::SetBackupFile);
        c.Note(merged);
        c.Note(FileCommand(kc::OpenSoundfile));
        // The dictation opens as it was; the take a crash left waits beside it.
        const TakeFault kept = merged == kc::DiskFull      ? TakeFault::DiskFull
                               : merged == kc::WriteFailed ? TakeFault::WriteFailed
                                                           : TakeFault::None;
        if (kept != TakeFault::None) s.files->ShowError(CrashTakeKeptText(kept, vle.CurrentSoundFile, IsGerman()));
        VoiceStep(c);
        ApplyBoost();
        vle.RecorderState = GetAudioState();
        s.display->ResetRecordLimitWarnings();
        s.display->UpdateButtons(2);
    } else if (verb == "pause") {
        if (TakeFaultOf(vle.RecorderState) != TakeFault::None) {
            // The kernel stopped the take already; code 3 would play.
            ShowPausedKeypad();
        } else if (vle.RecorderState != rsPaused) {
            c.Note(FileCommand(kc::PlaySoundfile));
            ShowPausedKeypad();
        } else if (insertEnded) {
            // Ending the insert take paused it already: the keypad shows the pause.
            ShowPausedKeypad();
        }
    } else if (verb == "play") {
        if (vle.RecorderState == rsPaused || vle.RecorderState == rsStopped ||
            TakeFaultOf(vle.RecorderState) != TakeFault::None) {
            PlayEndRule();
            s.display->UpdateButtons(5);
        } else {
            s.display->UpdateButtons(4);
        }
        c.Note(FileCommand(kc::PlaySoundfile));
    } else if (verb == "play-1") {
        c.Note(FileCommand(kc::PlaySoundfile));
    } else if (verb == "record" || verb == "recins") {
        bool insert = verb == "recins";
        const bool recordFlag = vle.RecordFlag, insertFlag = vle.InsertFlag, takeActive = vle.TakeActive,
                   takeIsInsert = vle.TakeIsInsert;
        if (insert)
            vle.InsertFlag = true;
        else
            vle.RecordFlag = true;
        vle.TakeActive = true;
        vle.TakeIsInsert = insert;
        int32_t r = StartTake(c, insert);
        if (TakeRefused(r)) {
            // Nothing was made and nothing records: the keypad and the take's
            // flags stay as they were before the key, and the user learns
            // where and why.
            vle.RecordFlag = recordFlag;
            vle.InsertFlag = insertFlag;
            vle.TakeActive = takeActive;
            vle.TakeIsInsert = takeIsInsert;
            vle.RecordKeyActive = false;
            c.result = r;
            s.files->ShowError(RecordRefusedText(r, FolderOf(vle.CurrentSoundFile), IsGerman()));
            return c.result;
        }
        s.display->ResetRecordLimitWarnings();
        s.display->UpdateButtons(5);
    } else if (verb == "silent") {
        c.Note(FileCommand(kc::PlaySilent));
    }
    return c.result;
}

}  // namespace

int32_t SendAudioCommand(const std::string& verb) {
    // A verb a close has cut short goes no further, also where this step
    // would send nothing (a "pause" while paused): it changes nothing first.
    CheckKernelCommandsWithheld();
    int32_t r = RunTransportVerb(verb);
    if (KernelCommandsWithheld()) {
        // The close came while this step's commands waited. A dictation the
        // step closed is closed and reported: nothing is current, and the
        // close has none to close again. The verb ends here.
        if ((verb == "close" || verb == "send") && r == 0) vle.CurrentSoundFile.clear();
        CheckKernelCommandsWithheld();
    }
    return r;
}

double ScaleBoost(double value) {
    double x = value * 1.13;
    if (x == 50) return 0;
    if (x > 50) return std::trunc((x - 50) / 2);
    return -std::trunc(2 * (50 - x));
}

void ApplyBoost() {
    std::string boost = ReadKey(ini::Boost);
    if (boost.empty()) return;
    std::string text = FormatRegionalNumber(ScaleBoost(ParseNumber(boost)));
    ForceAudioText(vle.IpcWindowHandle, kc::SetVolume, text, &vle.SoundInfo);
}

void tmrPegel_Timer() {
    int32_t i = 0;
    double level = 0;
    char buf[16] = {};
    char* p = buf;
    ReturnAudio(kc::QueryLevel, &i, &level, &p, &vle.SoundInfo);
    if (level < 0)
        Seams().display->ShowLevel(true, 1.0 - std::fabs(level) / 100.0);
    else
        Seams().display->ShowLevel(false, 0);
}

void tmrPosCheck_Timer() {
    vle.RecorderState = GetAudioState();
    if (vle.RecorderState != rsNoFileLoaded) Seams().display->ShowPosition();
    TellStoppedTake();
    // Inside a kernel command the pause would not be carried out, inside a
    // verb it would run within it: a later tick does it.
    if (vle.StopAtStart && !RecorderBusy() && GetAudioPosition() == 0) {
        vle.StopAtStart = false;
        vle.SpoolActive = false;
        if (vle.RecorderState == rsStopped) {
            // The rewind stopped at the start by itself: "pause" would start
            // playing from there. Only the keypad follows.
            ShowPausedKeypad();
        } else {
            SendAudioCommand("pause");
        }
    }
}

void OneShot_Timer() {
    OneShot.SetEnabled(false);
    std::string tag = LowerCase(OneShot.Tag);
    VleSeams& s = Seams();
    if (tag == "clear") {
        s.display->ClearPositionTip();
    } else if (tag == "space") {
        s.window->SpaceKey();
    } else if (tag == "startup") {
        // Bounded: a window that is never activated must not hold the start forever.
        PumpUntilActivated();
        clsCommand& cmd = clsCommand::Instance();
        if (!cmd.Wave().empty()) {
            OpenSoundFile(cmd.Wave());
            s.display->RefreshDisplay();
            SendAudioCommand("play");
        } else if (!cmd.NewFile()) {
            if (!s.clips->InitForm()) {
                if (!vle.PhoneTransferActive)
                    s.window->PressNewDictationButton();
                else
                    OpenSoundFile("");
            } else {
                OpenSoundFile(s.clips->GetMRU());
            }
            s.clips->Unload();
        } else {
            s.window->PressNewDictationButton();
        }
        tmrPosCheck.SetEnabled(true);
        s.window->RefreshWindowTracking();
    } else if (tag == "error") {
        s.display->RefreshDisplay();
        OpenSoundFile("");
        vle.CurrentSoundFile.clear();
    } else if (tag == "new") {
        vle.CurrentSoundFile.clear();
        OpenSoundFile("new");
    } else if (tag == "term") {
        s.window->Unload();
    } else if (tag == "pause") {
        if (!vle.PlayAgainMark) {
            SendAudioCommand("pause");
            s.display->RefreshDisplay();
            vle.OneShotPending = static_cast<int32_t>(OneShot.Interval());
        }
    } else if (tag == "play") {
        if (vle.ReplayFlag && vle.OneShotPending != 0) {
            s.display->RefreshDisplay();
            SendAudioCommand("play");
            OneShot.Tag = "pause";
            OneShot.SetInterval(static_cast<UINT>(vle.OneShotPending));
            OneShot.SetEnabled(true);
        }
    }
}

}  // namespace vlpc
