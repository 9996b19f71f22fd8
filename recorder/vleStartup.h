// Start-up and shut-down rules of the recorder: the single-instance checks,
// the decision what a second start does, the hand-over of a file to a
// running recorder, the stored window size and the two short pauses.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vlpc {

inline constexpr const char* kInstanceMutexName = "VerolanPhonarisMutex";

// Blocking pauses that run no window messages: 0.25 s and 0.02 s. They wait
// on a steady clock, so a pause begun before midnight ends.
void ShortPause();
void TinyPause();
void PauseMs(unsigned ms);

// A process-list entry is this program when its file name (folder and any
// "]..." suffix cut off) equals this program's file name, case ignored.
bool IsOwnProgramEntry(const std::string& entryExe, const std::string& ownExe);

// Process scan for another running copy of this program.
enum class ScanResult { NoneFound, OtherRunning, SnapshotFailed };
ScanResult ScanForOtherInstance(const std::string& ownExe, DWORD ownPid);

// What a start does once the instance checks and the command line are known.
// A second instance runs its quit request or its hand-over before it ends.
enum class StartAction {
    Continue,           // the first instance: start-up goes on
    ClosePrevAndExit,   // "-q": ask the running recorder to close, then end
    HandOverAndExit,    // give the file to the hand-over window, then end
    ActivateAndExit,    // bring the running recorder to the front, then end
    Exit,               // another instance runs; nothing to hand on
};
struct StartFacts {
    bool otherInstance = false;  // the mutex existed (the process scan when none could be made)
    bool quit = false;           // "-q"
    std::string wave;            // the file of the command line
    bool commandLineEmpty = true;
};
StartAction DecideStart(const StartFacts& f);

// The hand-over window from the settings key IPC (hexadecimal digits); null
// when the text is no number.
HWND ParseIpcHandle(const std::string& text);

// The box a second start shows when the running recorder could not take its
// file (the hand-over window is gone or does not answer): it names the file.
std::string HandOverFailedText(const std::string& wave, bool german);

// H1/W1: a whole number of twips, or -1 for unset and for text that is no
// whole number.
long StoredSize(const std::string& text);
// The shortest decimal text of a single-precision size ("4215").
std::string SizeText(double twips);

}  // namespace vlpc
