// The watch over a recording: a take whose position text stays empty (no
// sound has arrived yet) is paused in its sixth silent second; a take the
// kernel stopped because its file could not be written or the microphone
// went away is told once. Plain rules; the main window runs them from its
// blink and position timers.
#pragma once

#include <cstdint>
#include <string>

namespace vlpc {

// Silent seconds in a row after which the take is paused.
inline constexpr uint32_t kMicSilentTickLimit = 5;

struct MicWatchStep {
    uint32_t silentTicks;  // the counter to keep for the next second
    bool pauseTake;        // pause the take and tell the user
};

// One second of the watchdog. positionText: the window's position label.
MicWatchStep MicWatchRule(uint32_t silentTicks, const std::string& positionText);

// The message shown when the take was paused.
std::string MicProblemText(bool german);

// Why the kernel stopped a take by itself (its state, query 3).
enum class TakeFault { None, DiskFull, WriteFailed, InputFailed };
TakeFault TakeFaultOf(int32_t state);

// One message per stopped take: the kernel keeps its fault state until the
// next command, and the position timer reads it four times a second.
class TakeFaultWatch {
public:
    // The fault to tell now; None when there is none or it was told.
    TakeFault Step(int32_t state);
    // A new take runs: a fault from now on is a new one.
    void TakeStarted() { told_ = false; }

private:
    bool told_ = false;
};

// The message for a stopped take: what happened, that the recording was
// stopped, and that what was recorded up to then is kept in the dictation;
// insertLost: an insert take that could not be merged whole was dropped, and
// the dictation stays as it was before it.
std::string TakeStoppedText(TakeFault fault, const std::string& dictation, bool insertLost, bool german);

// The message at the open for such a take: what happened, that the take is
// not in the dictation yet, and that it is kept (it is added at a later open).
std::string CrashTakeKeptText(TakeFault fault, const std::string& dictation, bool german);

}  // namespace vlpc
