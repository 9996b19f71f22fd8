// The one way in for every verb of the recorder: keys, clicks, menu entries,
// the handset, Skype, the message link, a file handed over, the close.
//
// Several kernel commands let the thread's window messages run while they
// wait (a beep, a device stop), and a verb may be several commands in a row
// with such waits between them. A verb taken from those messages would run
// inside the one that waits: its commands find the kernel busy and are not
// carried out, or it changes what the running verb stands on (a close
// destroyed the window while the record key's take was still being started,
// and the take ran on with no window). So while a verb or a kernel command
// runs, every verb that arrives waits here and is carried out, in its order,
// from the window's message loop once the running one has returned.
//
// Keys typed into the window while a verb runs are held the same way, with
// the characters they were typed as (translated when taken, with the keyboard
// as it was then: a Shift let go meanwhile does not change them).
//
// A close that arrives while a verb runs cuts that verb short (its further
// kernel commands are withheld: nothing starts that the close would have to
// undo); the verbs queued before it run, then the close; later ones are not.
// The verb cut short ends whole, in one place: the first step it takes to the
// kernel after the close came (or the kernel step the close came during, once
// it has returned) throws VerbCutShort from the verb's own flow, which unwinds
// to the queue, so nothing the verb would do after it happens. A close that
// comes while the verb waits for the user (a box, a dialog, the name field,
// the clip list) is carried out at once, ending that wait as cancelled; the
// verb unwinds once its wait has returned. Only a kernel command that runs
// makes the close wait.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <vector>

namespace vlpc {

// The unwinding of a verb a close cut short. Caught only by the queue (and,
// for a callback nested in a verb's message loop, at the window procedure, so
// that it never crosses a frame of Windows).
struct VerbCutShort {};

class vleVerbQueue {
public:
    using Verb = std::function<void()>;

    vleVerbQueue() = default;
    ~vleVerbQueue() { Stop(); }
    vleVerbQueue(const vleVerbQueue&) = delete;
    vleVerbQueue& operator=(const vleVerbQueue&) = delete;

    // Takes the verbs and the keys of window and its children. runMessage is
    // posted to window to carry out what waits; the window hands it to
    // RunQueued. replayKey carries out a held key message (already
    // translated: it must not be translated again). One queue at a time.
    void Start(HWND window, UINT runMessage, std::function<void(MSG&)> replayKey);
    // Ends the queue; what waits is dropped.
    void Stop();
    // While open() holds and no kernel command runs, input on the window is
    // not held and its verbs run at once: a verb that waits for the user's
    // typing (the name field) lets the typing and the keys that end it through.
    void SetInputOpen(std::function<bool()> open) { inputOpen_ = std::move(open); }
    // While open() holds, keys on the window are not held: a menu's loop
    // (a pop-up menu's, the system menu's) takes the keys that move through
    // it. Other input still waits for the verb that shows the menu.
    void SetKeysOpen(std::function<bool()> open) { keysOpen_ = std::move(open); }

    // A verb from outside the window (handset, Skype, message link, hand-over,
    // timers): carried out now when nothing runs or waits, else queued.
    void Run(Verb verb);
    // A verb of input on the window (keys, clicks, menu entries): as Run, but
    // carried out at once while the input is open.
    void RunInput(Verb verb);
    // A close request: carried out now when nothing runs or waits, and when
    // the running verb waits for the user (what waits behind it is dropped);
    // else once the running verb has returned and the verbs queued before it
    // are done. False when it was queued.
    bool Close(Verb close);
    // A close that cannot wait (the session's end, after which the process
    // may be ended at once): carried out now, dropping what waits, unless a
    // kernel command runs (then as Close).
    bool CloseAtOnce(Verb close);

    // The running verb waits for the user while wait() runs (a box, a
    // dialog, the name field, the clip list, the mail). A verb a close has cut short opens no wait: from
    // the verb's own flow it unwinds, elsewhere the wait is left out (false).
    // A close that comes during the wait is carried out at once; once the
    // wait has returned the verb unwinds.
    bool WaitForUser(const std::function<void()>& wait);
    // Part of the running verb, called back from one of its waits (a pick in
    // the clip list): a close that cuts it short unwinds to here; the verb
    // goes on unwinding once its wait has returned.
    void RunWithin(const Verb& step);
    // Window procedures call what they do through this: an unwinding begun in
    // a callback nested in a message loop of a verb stops here, never crossing
    // a frame of Windows; the verb unwinds from its own flow all the same.
    template <class F>
    static LRESULT StopUnwinding(F&& handle, LRESULT cutShort = 0) {
        try {
            return handle();
        } catch (const VerbCutShort&) {
            return cutShort;
        }
    }

    // A road that cannot wait for its turn (a drop: its data is read inside
    // the call) is carried out now as a verb, so that what arrives meanwhile
    // waits for it; false, and nothing carried out, while another verb or a
    // kernel command runs, verbs wait, or the recorder closes.
    bool RunNow(Verb verb);

    // The close is under way (from here or from a menu entry of its own):
    // further close requests add nothing and keep back none of its commands.
    void MarkClosing() { closing_ = true; }
    // A verb or a kernel command runs. A verb runs for as long as it lasts,
    // with the boxes, menus, name edit or drag it waits in; a held key runs
    // as one while it is carried out (a menu it opens included).
    bool Busy() const;
    bool ClosePending() const { return closePending_; }
    bool Waiting() const { return !items_.empty(); }
    // The window's runMessage: carries out the next verb that waits.
    void RunQueued();

private:
    struct Item {
        Verb verb;
        MSG key{};
        bool isKey = false;
    };
    static LRESULT CALLBACK GetMessageHook(int code, WPARAM wp, LPARAM lp);
    bool HoldsKey(const MSG& m) const;
    bool InputOpen() const;
    void Execute(const Item& item);
    void RunFrame(const Verb& verb);
    void CloseHere(Verb close);
    void Idle();
    // The running verb's own flow: not a callback from one of its waits, not
    // inside a kernel command, on the thread of the queue.
    bool InVerbFlow() const;
    // Ends the verb a close cut short from its own flow.
    void Unwind() const;

    HWND window_ = nullptr;
    UINT runMessage_ = 0;
    HHOOK hook_ = nullptr;
    std::function<void(MSG&)> replayKey_;
    std::function<bool()> inputOpen_;
    std::function<bool()> keysOpen_;
    std::deque<Item> items_;
    int depth_ = 0;  // verbs running, counting those run inside one
    std::vector<int> frames_;  // for each running verb, the waits open when it began
    int waits_ = 0;  // waits for the user open
    bool cutShort_ = false;  // a close came while the running verb runs
    DWORD thread_ = 0;
    bool posted_ = false;
    bool replaying_ = false;  // a held key is being carried out
    bool closePending_ = false;
    bool closing_ = false;
};

// The started queue (one at a time), for the roads that do not know the
// window: true while its verb or a kernel command runs, or verbs wait their
// turn. Without a started queue: while a kernel command runs.
bool RecorderBusy();
// RunNow on the started queue; without one the step runs unless a kernel
// command runs.
bool RunVerbNow(const std::function<void()>& step);

}  // namespace vlpc
