// Keys typed into the main window while a sound-kernel command runs. Such a
// command may let the thread's window messages run while it waits (a beep, a
// device stop); a key taken there would reach its control past the window's
// own key handling (the space key is the record key wherever the focus is),
// and the verb it leads to would find the kernel busy and be dropped: a pause
// pressed during the record key's beep was lost, and the take ran on. Such
// keys are held instead and posted again, in their order, once the command
// has returned; the window's loop then takes them as typed.
#pragma once

#include <windows.h>

#include <vector>

namespace vlpc {

class vleKeyHold {
public:
    vleKeyHold() = default;
    ~vleKeyHold() { Stop(); }
    vleKeyHold(const vleKeyHold&) = delete;
    vleKeyHold& operator=(const vleKeyHold&) = delete;

    // Holds the keys for window and its children that this thread takes from
    // its queue while a kernel command runs. One hold at a time.
    void Start(HWND window);
    // Ends the hold; keys still held are dropped.
    void Stop();

private:
    static LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp);
    bool Takes(const MSG& m) const;
    void Release();

    HWND window_ = nullptr;
    HHOOK hook_ = nullptr;
    std::vector<MSG> held_;
};

}  // namespace vlpc
