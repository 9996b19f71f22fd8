// The transport keypad btnAud (0..12), the transport images btnAudio (0..9)
// and the digit keys of the main window: what each press does, which keypad
// buttons are enabled in which situation, and the renaming of a dictation.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vlpc {

// Keypad indexes.
namespace pad {
inline constexpr int Record = 0, Stop = 1, Play = 2, Rename = 3, Send = 4, Mms = 5, Delete = 6, Rewind = 7,
                     FastForward = 8, ToBeginning = 9, ToEnd = 10, Settings = 11, Extra = 12;
inline constexpr int Count = 13;
}  // namespace pad

// Transport image indexes.
namespace img {
inline constexpr int Record = 0, Stop = 1, Play = 2, Video = 3, AttachImage = 4, Options = 5, Undock = 6, Drag = 7,
                     ToBeginning = 8, ToEnd = 9;
inline constexpr int Count = 10;
}  // namespace img

// Which keypad buttons a display code enables (1 no recording, 2 at the
// beginning, 3 at the end, 4 in the middle, 5 running, 6 spooling), and where
// the pointer goes.
struct ButtonPlan {
    std::array<bool, pad::Count> enabled{};
    bool cmdNew = true;
    bool cmdNext = false;
    int pointer = -1;  // keypad index the pointer and the focus go to
};
ButtonPlan UpdateButtonsRule(int code, double lenMs, double posMs, bool clipListLoaded, int lastKeypadIndex);

// The keypad index a digit key presses, or -1.
int DigitKeyIndex(char key, const std::array<bool, pad::Count>& enabled);

// Renaming a dictation in its folder: the name is cleaned as every
// dictation name is; the .wav, .bmp and .avi move together or not at all;
// an existing target is refused, never overwritten.
enum class RenameOutcome { Unchanged, RestoreOld, NoSuchFile, Refused, Ready };
struct RenamePlan {
    RenameOutcome outcome = RenameOutcome::Unchanged;
    std::string newName;  // cleaned
    std::string reason;   // why it was refused, in the chosen language
};
RenamePlan PlanRename(const std::string& folder, const std::string& oldName, const std::string& newText);
// Moves folder\old.{wav,bmp,avi} to folder\new.*; on any failure the files
// already moved go back and false is returned.
bool MoveDictationFiles(const std::string& folder, const std::string& oldName, const std::string& newName);

// What the keypad needs of the main window besides the core's seams.
class IKeypadHost {
public:
    virtual ~IKeypadHost() = default;
    virtual void ShowTransportState() {}
    virtual void ClearPositionCaption() {}  // removes the idle tip
    virtual void HideCover() {}
    virtual void ApplyButtons(const ButtonPlan& plan) {}
    virtual void TrackPointerToKeypad(int index) {}
    virtual void MovePointerToImage(int index) {}
    virtual void ShowDragImage() {}
    virtual void ShowPositionMenu() {}
    // Rename: the field unlocked (proposal put in when not empty), then the
    // window runs messages until the editing ends; false when the window
    // closed meanwhile. The field is locked again by EndNameEdit.
    virtual void BeginNameEdit(const std::string& proposal) {}
    virtual bool WaitForNameEdit() { return true; }
    virtual void EndNameEdit() {}
    // Components of later stages; each does nothing while absent.
    virtual void DeleteCommand() {}
    virtual void OptionsCommand() {}
    virtual void ToggleOptionsPanel() {}
    virtual void HideOptionsPanel() {}
    virtual void Undock() {}
    virtual void SendByMail(const std::string& attachment) {}
    virtual void UnloadWindow() {}
    // Image buttons 3 (video or screenshot) and 4 (attach image): the picture view.
    virtual void PictureImagePress(int index, int button) {}
    virtual void Information(const std::string& text, const std::string& title) {}
    // The name proposed from the active window's title ("-XXX-" when none).
    virtual std::string ProposedTitleName() { return "-XXX-"; }
};

class vleKeypad {
public:
    explicit vleKeypad(IKeypadHost& host) : host_(host) {}

    void btnAud_Click(int index);
    void Form_KeyPress(char key, const std::array<bool, pad::Count>& enabled);
    void btnAudio_MouseDown(int index, int button);
    void btnAudio_MouseUp(int index, int button);
    void btnAudio_DblClick(int index);
    void PressRecordButton();
    void RecordWithFile();
    void ToggleRecordPause();
    void UpdateButtons(int code);
    // The next UpdateButtons applies whatever code it gets.
    void ForgetButtonState() { buttonState_ = 0; }
    int ButtonState() const { return buttonState_; }
    int LastKeypadIndex() const { return lastKeypadIndex_; }

    // Mouse buttons as the image handlers take them.
    static constexpr int kLeft = 1, kRight = 2;

private:
    void RecordKey(bool fromImage);
    void Rename();
    void Send();

    IKeypadHost& host_;
    int lastKeypadIndex_ = 0;
    int buttonState_ = 0;
    int32_t dragMoveCount_ = 0;
};

}  // namespace vlpc
