/*
 * Turns presses on the keypad buttons, the transport images and the digit keys into sound commands
 * and the shared vle flags, decides which keypad buttons are enabled, and renames the current
 * dictation. UpdateButtonsRule and DigitKeyIndex are pure rules; UpdateButtons feeds the first
 * with the kernel's length and position and hands the result to the host. Renaming plans with
 * PlanRename first and moves files with MoveDictationFiles only once the plan is Ready.
 * vle.NameEditing is shared by every handler: while it is set a press is swallowed, and only a
 * keypad click or an image release clears it.
 */
#include "recorder/vleKeypad.h"

#include "recorder/ApiSupport.h"
#include "recorder/ClipList.h"
#include "recorder/DictationName.h"
#include "recorder/clsCommand.h"
#include "recorder/modHelper.h"
#include "recorder/modSound.h"
#include "recorder/modText.h"
#include "recorder/modVideoClip.h"
#include "recorder/vleDictation.h"
#include "recorder/vleSeams.h"
#include "recorder/vleTimers.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"

#include <windows.h>

#include <vector>

namespace vlpc {

// The file buttons come on only for a file with length; the code then adds its own buttons, and
// codes 5 and 6 turn the file buttons off again. For example, with len 60000 and pos 55001, 55001
// > 55000 turns fast forward off, and to-end follows it.
ButtonPlan UpdateButtonsRule(int code, double lenMs, double posMs, bool clipListLoaded, int lastKeypadIndex) {
    ButtonPlan p;
    p.cmdNew = true;
    if (lenMs > 0)
        for (int i : {pad::Rename, pad::Send, pad::Mms, pad::Delete, pad::ToBeginning, pad::ToEnd, pad::Settings,
                      pad::Extra})
            p.enabled[i] = true;
    p.cmdNext = clipListLoaded;
    auto on = [&](std::initializer_list<int> list) {
        for (int i : list) p.enabled[i] = true;
    };
    auto fileButtonsOff = [&] {
        for (int i : {pad::Rename, pad::Send, pad::Mms, pad::Delete, pad::Extra}) p.enabled[i] = false;
    };
    switch (code) {
        // Codes 2 to 4 send the pointer back to the keypad button pressed last; codes 1, 5 and 6
        // choose a fixed one. Any other code leaves pointer at -1.
        case 1: on({pad::Record}); p.pointer = pad::Record; break;
        case 2: on({pad::Record, pad::Play, pad::FastForward}); p.pointer = lastKeypadIndex; break;
        case 3: on({pad::Record, pad::Play, pad::Rewind}); p.pointer = lastKeypadIndex; break;
        case 4: on({pad::Record, pad::Play, pad::Rewind, pad::FastForward}); p.pointer = lastKeypadIndex; break;
        case 5:
            on({pad::Stop, pad::Rewind, pad::FastForward});
            fileButtonsOff();
            p.pointer = pad::Stop;
            break;
        case 6:
            on({pad::Play});
            fileButtonsOff();
            p.pointer = pad::Play;
            break;
        default: break;
    }
    // With no length, pos 0 > len - 5000 = -5000, so fast forward is always off when nothing is
    // recorded.
    if (posMs > lenMs - 5000) p.enabled[pad::FastForward] = false;
    // These two are overwritten after the switch, so whatever the length set for them gives way to
    // rewind and fast forward.
    p.enabled[pad::ToBeginning] = p.enabled[pad::Rewind];
    p.enabled[pad::ToEnd] = p.enabled[pad::FastForward];
    return p;
}

// Keys 8 and 9 are not in the table and give -1. Stop ('2') and Settings ('0') act even while
// their buttons are disabled; every other entry needs its button enabled.
int DigitKeyIndex(char key, const std::array<bool, pad::Count>& enabled) {
    struct Entry {
        char key;
        int index;
        bool needsEnabled;
    };
    static const Entry table[] = {{'1', pad::Record, true}, {'2', pad::Stop, false}, {'3', pad::Play, true},
                                  {'4', pad::Rename, true}, {'5', pad::Send, true},  {'6', pad::Mms, true},
                                  {'7', pad::Delete, true}, {'0', pad::Settings, false}};
    for (const Entry& e : table)
        if (e.key == key) return (!e.needsEnabled || enabled[e.index]) ? e.index : -1;
    return -1;
}

namespace {
const char* const kDictationExts[] = {".wav", ".bmp", ".avi"};

// GetFileAttributesA also succeeds for a directory, so a folder of that name counts as existing.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
}  // namespace

// The checks run in a fixed order: unchanged text, blank text, a name the cleaner rejects, a
// missing .wav, a change of case only, then any taken target. The first that applies decides the
// outcome.
RenamePlan PlanRename(const std::string& folder, const std::string& oldName, const std::string& newText) {
    RenamePlan plan;
    // Compared before cleaning: typing the old name again leaves the outcome Unchanged, which
    // changes nothing.
    if (newText == oldName) return plan;
    if (TrimBlanks(newText).empty()) {
        plan.outcome = RenameOutcome::RestoreOld;
        return plan;
    }
    plan.newName = CleanDictationName(newText, &plan.reason);
    if (plan.newName.empty()) {
        plan.outcome = RenameOutcome::Refused;
        return plan;
    }
    if (!Exists(folder + "\\" + oldName + ".wav")) {
        plan.outcome = RenameOutcome::NoSuchFile;
        return plan;
    }
    // Without this, the target check below would find the dictation's own files and refuse.
    if (EqualsNoCase(plan.newName, oldName)) {
        // Only the case of letters differs: the same files on Windows.
        plan.outcome = RenameOutcome::Ready;
        return plan;
    }
    // Any one of the three extensions already present refuses, even one the old dictation lacks.
    for (const char* ext : kDictationExts) {
        if (Exists(folder + "\\" + plan.newName + ext)) {
            plan.outcome = RenameOutcome::Refused;
            plan.reason = std::string(IsGerman() ? "Eine Datei dieses Namens gibt es schon:" : "A file of this name exists already:") +
                          "\r\n\"" + plan.newName + ext + "\"";
            return plan;
        }
    }
    plan.outcome = RenameOutcome::Ready;
    return plan;
}

// A missing source extension is skipped, so a dictation with only a .wav moves one file; with no
// source files at all it still returns true.
bool MoveDictationFiles(const std::string& folder, const std::string& oldName, const std::string& newName) {
    std::vector<std::pair<std::string, std::string>> moved;
    for (const char* ext : kDictationExts) {
        std::string from = folder + "\\" + oldName + ext;
        std::string to = folder + "\\" + newName + ext;
        if (!Exists(from)) continue;
        // No replace flag: an existing target is never overwritten.
        if (!MoveFileExA(from.c_str(), to.c_str(), 0)) {
            // Undone in reverse order, each moved file going back to its old name.
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) MoveFileExA(it->second.c_str(), it->first.c_str(), 0);
            return false;
        }
        moved.emplace_back(from, to);
    }
    return true;
}

// Three states: an armed record key records and disarms; a running take toggles record and pause;
// otherwise a name is proposed and the key is armed.
void vleKeypad::RecordKey(bool fromImage) {
    if (vle.RecordKeyActive) {
        vle.NameEditing = false;
        RecordWithFile();
        vle.RecordKeyActive = false;
    } else if (vle.TakeActive) {
        RecordWithFile();
    } else {
        // No file to record into and a dictation folder that cannot take
        // one: said at once, and no name is taken.
        if ((vle.CurrentSoundFile.empty() || !FileExists(vle.CurrentSoundFile)) && !DictationFolderReady()) return;
        IFileView& f = *Seams().files;
        // The image arms the take (the name is shown until the release);
        // the keypad arms and records at once.
        vle.NameEditing = fromImage;
        host_.HideCover();
        // The name the window tracking proposed from the active window's
        // title stays; any other text gives way to a numbered name.
        std::string title = host_.ProposedTitleName();
        if (title.empty() || title == "-XXX-" || f.NameField() != title) f.SetNameField("");
        f.SetNameField(GetNewFileName());
        vle.RecordKeyActive = true;
        // The image only arms the key; the next image press reaches the RecordKeyActive branch
        // above and starts the take.
        if (fromImage)
            Seams().display->RefreshDisplay();
        else
            RecordWithFile();
    }
}

// While a name is being edited the click only ends the editing. Indexes outside 0 to Settings,
// Extra among them, do nothing.
void vleKeypad::btnAud_Click(int index) {
    if (vle.MailBusy) return;
    if (vle.NameEditing) {
        vle.NameEditing = false;
        return;
    }
    host_.ClearPositionCaption();
    if (index < 0 || index > pad::Settings) return;
    IStateDisplay& d = *Seams().display;
    switch (index) {
        case pad::Record:
            lastKeypadIndex_ = pad::Record;
            RecordKey(false);
            break;
        case pad::Stop:
            SendAudioCommand("pause");
            d.RefreshDisplay();
            SendAudioCommand("pause");
            vle.StopAtStart = false;
            // A winding in progress ends here: the spool flag is cleared and play is sent.
            if (vle.SpoolActive) {
                vle.SpoolActive = false;
                SendAudioCommand("play");
            }
            break;
        case pad::Play:
            lastKeypadIndex_ = pad::Play;
            d.RefreshDisplay();
            SendAudioCommand("play");
            vle.StopAtStart = false;
            if (vle.SpoolActive) {
                vle.SpoolActive = false;
                SendAudioCommand("play");
            }
            // The level timer runs while playing.
            tmrPegel.SetEnabled(true);
            break;
        case pad::Rename: Rename(); break;
        case pad::Send: Send(); break;
        case pad::Mms:
            host_.Information("This function is reserved for MMS messaging", "MMS function not available yet");
            break;
        case pad::Delete: host_.DeleteCommand(); break;
        case pad::Rewind:
            SendAudioCommand("rew");
            vle.SpoolActive = true;
            // The position timer stops the rewind at the start.
            vle.StopAtStart = true;
            break;
        case pad::FastForward:
            SendAudioCommand("ff");
            vle.SpoolActive = true;
            break;
        case pad::ToBeginning: SendAudioCommand("bof"); break;
        case pad::ToEnd: SendAudioCommand("eof"); break;
        case pad::Settings: host_.OptionsCommand(); break;
        default: break;
    }
}

// The field is unlocked and the window runs messages until the editing ends; the typed text is
// then judged against the current dictation, not against what the field showed before.
void vleKeypad::Rename() {
    IFileView& f = *Seams().files;
    vle.NameEditing = true;
    std::string old = f.NameField();
    std::string proposal;
    std::string title = host_.ProposedTitleName();
    // A proposal is made only when the old name contains "VL0" and the window tracking offered a
    // real title.
    if (Contains(old, "VL0") && !title.empty() && title != "-XXX-") proposal = title;
    host_.BeginNameEdit(proposal);
    bool windowOpen = host_.WaitForNameEdit();
    vle.NameEditing = false;
    // The window closed meanwhile: nothing is renamed, and EndNameEdit is not called.
    if (!windowOpen) return;
    std::string typed = f.NameField();
    std::string folder = DictationFolder();
    // Only the current dictation is renamed, and only in the dictation
    // folder; with none current the field names the next recording.
    RenamePlan plan;
    std::string current = CurrentNameInFolder(folder);
    // Typed text equal to the old name, or no current dictation, leaves the plan Unchanged; the
    // switch then does nothing and the field keeps what was typed.
    if (typed == old) {
    } else if (TrimBlanks(typed).empty()) {
        plan.outcome = RenameOutcome::RestoreOld;
    } else if (!vle.CurrentSoundFile.empty()) {
        // A dictation outside the folder, or one whose .wav is not written yet, is refused with
        // its path rather than passing in silence.
        plan = current.empty() ? RenamePlan{} : PlanRename(folder, current, typed);
        if (current.empty() || plan.outcome == RenameOutcome::NoSuchFile) {
            plan.outcome = RenameOutcome::Refused;
            plan.reason = current.empty()
                              ? (IsGerman() ? "Dieses Diktat liegt nicht im Diktatordner und kann hier nicht umbenannt werden:"
                                            : "This dictation is not in the dictation folder and cannot be renamed here:")
                              : (IsGerman() ? "Das Diktat konnte nicht umbenannt werden:"
                                            : "The dictation could not be renamed:");
            plan.reason += "\r\n" + vle.CurrentSoundFile;
        }
    }
    switch (plan.outcome) {
        case RenameOutcome::RestoreOld: f.SetNameField(old); break;
        case RenameOutcome::Refused:
            f.SetNameField(old);
            f.ShowError(plan.reason);
            break;
        case RenameOutcome::Ready: {
            // The dictation is closed before its files move and reopened afterwards, under the new
            // name on success or the old one on failure; both paths are reported as changed clips.
            CloseDictation(false);
            bool ok = MoveDictationFiles(folder, current, plan.newName);
            NoteClipChange(folder + "\\" + current + ".wav");
            NoteClipChange(folder + "\\" + plan.newName + ".wav");
            OpenSoundFile(folder + "\\" + (ok ? plan.newName : current) + ".wav");
            if (!ok)
                f.ShowError(IsGerman() ? "Das Diktat konnte nicht umbenannt werden." : "The dictation could not be renamed.");
            break;
        }
        default: break;
    }
    host_.EndNameEdit();
}

// Called from outside, the dictation is sent and the window unloads. Otherwise it is closed,
// handed on by mail and opened again from the same path.
void vleKeypad::Send() {
    ResetPictureLists();
    if (clsCommand::Instance().ExternallyCalled()) {
        // "send" reports the dictation to the server object before it closes it.
        SendAudioCommand("send");
        vle.CurrentSoundFile.clear();
        host_.UnloadWindow();
        return;
    }
    // With no current dictation there is nothing to send.
    if (vle.CurrentSoundFile.empty()) return;
    std::string path = vle.CurrentSoundFile;
    SendAudioCommand("close");
    // Closed: while it is handed on no dictation is open, and none is current.
    vle.CurrentSoundFile.clear();
    host_.SendByMail(HandOnFile(path));
    OpenSoundFile(path);
}

// Digits are ignored while a name is being edited; DigitKeyIndex decides which buttons may act.
void vleKeypad::Form_KeyPress(char key, const std::array<bool, pad::Count>& enabled) {
    if (key < '0' || key > '9' || vle.NameEditing) return;
    int index = DigitKeyIndex(key, enabled);
    if (index >= 0) btnAud_Click(index);
}

// The drag image takes either mouse button, and the picture images pass the press to the host.
// Every other image acts on the left button only, and a press resets the drag count.
void vleKeypad::btnAudio_MouseDown(int index, int button) {
    if (vle.NameEditing) return;
    if (index == img::Drag) {
        if (button == kRight)
            host_.ShowPositionMenu();
        else if (button == kLeft)
            SendAudioCommand("play");
        return;
    }
    if (index == img::Video || index == img::AttachImage) {
        host_.PictureImagePress(index, button);
        return;
    }
    if (button != kLeft || index == 11) return;
    dragMoveCount_ = 0;
    IStateDisplay& d = *Seams().display;
    switch (index) {
        case img::Record: RecordKey(true); break;
        case img::Stop:
            SendAudioCommand("pause");
            d.RefreshDisplay();
            break;
        case img::Play:
            d.RefreshDisplay();
            SendAudioCommand("play");
            break;
        case img::Options: host_.ToggleOptionsPanel(); break;
        case img::Undock:
            if (vle.OptionsOpen)
                host_.HideOptionsPanel();
            else
                host_.Undock();
            break;
        case img::ToBeginning:
        case img::ToEnd:
            // After jumping to the start or end the sound is paused and the pointer moves to the
            // play image.
            SendAudioCommand(index == img::ToBeginning ? "bof" : "eof");
            SendAudioCommand("pause");
            host_.MovePointerToImage(img::Play);
            break;
        default: break;
    }
}

// The release is what ends name editing; that is how the image's arm-on-press clears NameEditing.
// The attach and jump images pause on a left release.
void vleKeypad::btnAudio_MouseUp(int index, int button) {
    if (vle.NameEditing) {
        vle.NameEditing = false;
        return;
    }
    dragMoveCount_ = 0;
    if (index == img::Drag || index == 10 || index == 11) return;
    if (button == kLeft && (index == img::AttachImage || index == img::ToBeginning || index == img::ToEnd))
        SendAudioCommand("pause");
    if (GetAudioTimeMs() > 0) host_.ShowDragImage();
}

// A drag out starts only after more than five counted moves with the left button on the drag
// image, so the sixth counted move starts it; moves where x + y is 0 are not counted.
void vleKeypad::btnAudio_MouseMove(int index, int button, int x, int y) {
    if (vle.NameEditing) return;
    if (vle.CurrentSoundFile.empty() || index != img::Drag || button != kLeft) return;
    if (x + y != 0) ++dragMoveCount_;
    if (dragMoveCount_ <= 5) return;
    dragMoveCount_ = 0;
    if (!FileExists(vle.CurrentSoundFile)) return;
    if (!host_.DragInProgress()) host_.StartDragOut();
}

void vleKeypad::btnAudio_DblClick(int index) {
    if (vle.NameEditing) return;
    double len = GetAudioTimeMs();
    // Near the end a double click on record or play means to-end. With a length of 10000 ms and
    // position 9900, 9900 > 9850 holds, and play starts at 7000.
    if ((index == img::Record || index == img::Play) && GetAudioPosition() > len - 150) index = img::ToEnd;
    // Nothing happens while playing.
    if (GetAudioState() == rsPlaying) return;
    if (index == img::Drag || index == img::ToBeginning) {
        Seams().display->RefreshDisplay();
        SendAudioCommand("pause");
        SendAudioCommand("bof");
        SendAudioCommand("play");
    } else if (index == img::ToEnd) {
        Seams().display->RefreshDisplay();
        SendAudioCommand("pause");
        SendAudioCommand("eof");
        double to = len - 3000;
        SetAudioPosition(to < 0 ? 0 : to);  // a file shorter than 3 s plays from its start
        SendAudioCommand("play");
    }
}

// A press and a release in turn, so that when the record image arms the take, the release clears
// the NameEditing it set.
void vleKeypad::PressRecordButton() {
    int index = GetAudioState() == rsPlaying ? img::Play : img::Record;
    btnAudio_MouseDown(index, kLeft);
    btnAudio_MouseUp(index, kLeft);
}

// Without an existing file a new one is made first; only then is recording toggled.
void vleKeypad::RecordWithFile() {
    host_.HideCover();
    if (vle.CurrentSoundFile.empty() || !FileExists(vle.CurrentSoundFile)) {
        OpenSoundFile("new");
        // A refused name made no file: there is nothing to record into.
        if (vle.CurrentSoundFile.empty()) {
            vle.RecordKeyActive = false;
            return;
        }
    }
    ToggleRecordPause();
}

// Switches between recording and pausing on the kernel's state. The level timer, the transport
// look and the new-dictation button change only after a take has started.
void vleKeypad::ToggleRecordPause() {
    if (GetAudioState() != rsRecording) {
        // A take the kernel could not start was told; the keypad stays as it was.
        if (TakeRefused(SendAudioCommand("record"))) return;
        tmrPegel.SetEnabled(true);
        host_.ShowTransportState();
        Seams().files->EnableButton(FileButton::NewDictation, true);
    } else {
        SendAudioCommand("pause");
        Seams().display->RefreshDisplay();
    }
}

// The same code twice does nothing; ForgetButtonState sets it to 0, so the next call applies
// whatever code it gets.
void vleKeypad::UpdateButtons(int code) {
    if (code == buttonState_) return;
    // The verb that ends here may have made or written the open dictation.
    NoteClipChange(vle.CurrentSoundFile);
    bool listed = Seams().clips->HasClips();
    ButtonPlan plan = UpdateButtonsRule(code, GetAudioTimeMs(), GetAudioPosition(), listed, lastKeypadIndex_);
    host_.ApplyButtons(plan);
    // No pointer move when the plan chose none.
    if (plan.pointer >= 0) host_.TrackPointerToKeypad(plan.pointer);
    buttonState_ = code;
}

}  // namespace vlpc
