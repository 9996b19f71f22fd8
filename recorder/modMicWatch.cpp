/*
 * Rules for watching a recording. MicWatchRule counts silent seconds while the position label
 * stays empty and asks for a pause once the count passes kMicSilentTickLimit. TakeFaultOf maps the
 * kernel state to a fault, and TakeFaultWatch lets a fault through once until a state with no
 * fault clears the latch. TakeStoppedText and CrashTakeKeptText build the user's message on the
 * shared FaultText and give "" when there is no fault.
 */
#include "recorder/modMicWatch.h"

#include "recorder/vleValues.h"

namespace vlpc {

MicWatchStep MicWatchRule(uint32_t silentTicks, const std::string& positionText) {
    // The position label is written as soon as the take has any length, so
    // an empty label means the input has delivered nothing yet.
    if (!positionText.empty()) return {0, false};
    // With a limit of 5, counts 0 to 4 become 1 to 5 with no pause. A count of 5 becomes 6, which
    // is over the limit, so the take pauses and the count resets to 0. A stale count such as 100
    // also pauses rather than growing further.
    uint32_t ticks = silentTicks + 1;
    if (ticks > kMicSilentTickLimit) return {0, true};
    return {ticks, false};
}

std::string MicProblemText(bool german) {
    return german ? "Es liegt ein Problem mit dem Mikrofon vor" : "The microphone is not adjusted properly";
}

TakeFault TakeFaultOf(int32_t state) {
    switch (state) {
        case rsDiskFull: return TakeFault::DiskFull;
        case rsWriteFailed: return TakeFault::WriteFailed;
        case rsInputFailed: return TakeFault::InputFailed;
        default: return TakeFault::None;
    }
}

TakeFault TakeFaultWatch::Step(int32_t state) {
    TakeFault fault = TakeFaultOf(state);
    // A reading with no fault clears the latch, so a fault after a clean reading is told again.
    if (fault == TakeFault::None) {
        told_ = false;
        return fault;
    }
    // Further readings of the same kept fault state return None.
    if (told_) return TakeFault::None;
    told_ = true;
    return fault;
}

namespace {

// What happened, in one sentence; "" for no fault.
std::string FaultText(TakeFault fault, bool german) {
    switch (fault) {
        case TakeFault::DiskFull: return german ? "Der Datenträger ist voll." : "The disk is full.";
        case TakeFault::WriteFailed:
            return german ? "Das Diktat kann nicht geschrieben werden." : "The dictation cannot be written.";
        case TakeFault::InputFailed:
            return german ? "Das Mikrofon liefert keinen Ton mehr." : "The microphone stopped delivering sound.";
        case TakeFault::None: break;
    }
    return "";
}

}  // namespace

std::string TakeStoppedText(TakeFault fault, const std::string& dictation, bool insertLost, bool german) {
    std::string what = FaultText(fault, german);
    // With no fault there is no message, so the caller can skip the box.
    if (what.empty()) return "";
    what += german ? " Die Aufnahme wurde angehalten.\r\n" : " The recording was stopped.\r\n";
    if (insertLost)
        what += german ? "Die eingefügte Aufnahme konnte nicht behalten werden; das Diktat bleibt, wie es vorher war:\r\n"
                       : "The inserted sound could not be kept; the dictation stays as it was before:\r\n";
    else
        what += german ? "Was bis dahin aufgenommen wurde, bleibt erhalten:\r\n" : "What was recorded up to then is kept:\r\n";
    // The dictation path follows the last line break, so it stands on its own line.
    return what + dictation;
}

std::string CrashTakeKeptText(TakeFault fault, const std::string& dictation, bool german) {
    std::string what = FaultText(fault, german);
    if (what.empty()) return "";
    what += german ? "\r\nEine Aufnahme, die ein Absturz unterbrochen hat, konnte dem Diktat noch nicht hinzugefügt "
                     "werden. Sie bleibt erhalten und wird beim nächsten Öffnen des Diktats hinzugefügt:\r\n"
                   : "\r\nA recording that a crash interrupted could not be added to the dictation yet. It is kept "
                     "and is added the next time the dictation is opened:\r\n";
    return what + dictation;
}

}  // namespace vlpc
