// UCTransparentSlider: the recorder's small horizontal slider (microphone
// volume, playback volume, playback rate). It has no background of its own:
// each paint first draws the parent's background into the control, so the
// host's picture shows through around the track and the knob.
//
// A host shows its picture through the control when it paints that picture
// in WM_ERASEBKGND (a class brush does so already) or answers WM_PRINTCLIENT.
//
// The window owns the control object: it is made with the window and deleted
// with it (Create or CreateWindowExA with kSliderClass both work).
#pragma once

#include <windows.h>

#include <functional>

namespace vlpc {

inline constexpr const char* kSliderClass = "UCTransparentSlider";
inline constexpr int kSliderKnobWidth = 8;  // pixels
inline constexpr int kSliderBarHeight = 4;  // pixels

// ---- geometry rules, pixels of the control's client area

// Where the track (SliderBar) and the knob (SliderKnob) go for a client area
// of innerW x innerH with the knob's left edge at knobLeft.
struct SliderLayout {
    RECT bar{};
    RECT knob{};
    int trackWidth = 0;
};
SliderLayout LayoutSlider(int innerW, int innerH, int knobLeft, int knobWidth = kSliderKnobWidth,
                          int barHeight = kSliderBarHeight);

// The knob's left edge kept inside 0 .. trackWidth - knobWidth (0 when the
// control is narrower than the knob).
int ClampKnobLeft(int x, int trackWidth, int knobWidth);
// The knob's left edge for a position in percent (rounded to the nearest
// pixel, halves up), clamped.
int KnobLeftForPercent(int value, int trackWidth, int knobWidth);
// The knob's left edge that puts its centre under the mouse, clamped.
int KnobLeftForMouse(int mouseX, int trackWidth, int knobWidth);
// The position in percent of a knob left edge: whole percent of the full
// track width (so the right end stays below 100); 0 for an empty track.
int PercentForKnobLeft(int x, int trackWidth);

// ---- the control

class UCTransparentSlider {
public:
    // Registers the window class (once per process; later calls do nothing).
    static bool Register(HINSTANCE inst);
    // Makes the control as a child of parent; nullptr on failure.
    static UCTransparentSlider* Create(HWND parent, int id, int x, int y, int w, int h);
    // The control behind one of its windows, or nullptr.
    static UCTransparentSlider* FromHandle(HWND wnd);

    HWND Handle() const { return wnd_; }

    // Places the knob by percent; raises no event.
    void SetPosition(int value);
    // Position in percent of the track width, 0 at the left.
    int Position() const { return position_; }

    // Off by default: ChangedPosition comes once, when the button is released.
    // On: it comes on every move of the knob by the mouse.
    bool RaiseWhileDragging() const { return raiseWhileDragging_; }
    void SetRaiseWhileDragging(bool on) { raiseWhileDragging_ = on; }
    // While off the mouse does not move the knob (on from creation).
    bool Active() const { return active_; }
    void SetActive(bool on) { active_ = on; }

    int KnobLeft() const { return knobLeft_; }
    int TrackWidth() const { return trackWidth_; }

    // Events. ChangedPosition: the user moved the knob, read Position().
    // MouseOver belongs to the event set; the control itself never raises it.
    std::function<void()> ChangedPosition;
    std::function<void()> MouseOver;

private:
    explicit UCTransparentSlider(HWND wnd);
    static LRESULT CALLBACK WndProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);

    void Layout();
    void MoveKnobTo(int mouseX);
    void PlaceKnob(int x);
    void Paint(HDC dc);
    void PaintParentBackground(HDC dc);
    void RaiseChanged();

    HWND wnd_ = nullptr;
    int position_ = 0;
    bool raiseWhileDragging_ = false;
    bool active_ = false;
    int trackWidth_ = 0;
    int knobLeft_ = 0;
    SliderLayout layout_{};
};

}  // namespace vlpc
