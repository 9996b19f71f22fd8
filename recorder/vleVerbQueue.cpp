#include "recorder/vleVerbQueue.h"

#include "recorder/modKernel.h"

namespace vlpc {

namespace {
vleVerbQueue* g_queue = nullptr;  // the hook has no context of its own

bool IsKeyMessage(UINT message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }
}  // namespace

void vleVerbQueue::Start(HWND window, UINT runMessage, std::function<void(MSG&)> replayKey) {
    Stop();
    if (g_queue) return;
    hook_ = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
    window_ = window;
    runMessage_ = runMessage;
    replayKey_ = std::move(replayKey);
    thread_ = GetCurrentThreadId();
    g_queue = this;
    SetKernelCommandEndHandler([this] { Idle(); });
    SetKernelCommandWithheldHandler([this] { Unwind(); });
}

void vleVerbQueue::Stop() {
    if (g_queue != this) return;
    if (hook_) UnhookWindowsHookEx(hook_);
    hook_ = nullptr;
    SetKernelCommandEndHandler(nullptr);
    SetKernelCommandWithheldHandler(nullptr);
    g_queue = nullptr;
    window_ = nullptr;
    items_.clear();
    posted_ = false;
    // A close still waiting ends with the queue: nothing is kept back any more.
    if (closePending_) WithholdKernelCommands(false);
    closePending_ = false;
    closing_ = false;
}

bool vleVerbQueue::Busy() const { return depth_ > 0 || KernelCommandRunning(); }

bool vleVerbQueue::InputOpen() const { return !KernelCommandRunning() && inputOpen_ && inputOpen_(); }

void vleVerbQueue::Run(Verb verb) {
    if (closePending_) return;  // the recorder ends
    if (Busy() || !items_.empty()) {
        items_.push_back(Item{std::move(verb)});
        Idle();
        return;
    }
    Execute(Item{std::move(verb)});
}

void vleVerbQueue::RunInput(Verb verb) {
    // A held key carried out now leads to its verb here, in the key's place.
    if (replaying_ || InputOpen()) {
        Execute(Item{std::move(verb)});
        return;
    }
    Run(std::move(verb));
}

bool vleVerbQueue::Close(Verb close) {
    if (closing_) return true;
    if (!Busy() && items_.empty() && !closePending_) {
        closing_ = true;
        Execute(Item{std::move(close)});
        return true;
    }
    if (waits_ > 0 && !KernelCommandRunning()) {
        // The running verb waits for the user, whose answer no longer
        // matters: the close does not wait for it.
        CloseHere(std::move(close));
        return true;
    }
    if (closePending_) return false;
    closePending_ = true;
    // The running verb goes no further than it has: a take it was about to
    // start would record after the quit.
    if (Busy()) WithholdKernelCommands(true);
    if (depth_ > 0) cutShort_ = true;
    items_.push_back(Item{std::move(close)});
    Idle();
    return false;
}

bool vleVerbQueue::CloseAtOnce(Verb close) {
    if (closing_) return true;
    if (KernelCommandRunning()) return Close(std::move(close));
    CloseHere(std::move(close));
    return true;
}

void vleVerbQueue::CloseHere(Verb close) {
    // Carried out now (a wait of the running verb ends: the window goes);
    // what waits in the queue is dropped, and a running verb unwinds at its
    // next step, sending nothing more.
    closing_ = true;
    closePending_ = false;
    items_.clear();
    cutShort_ = false;
    WithholdKernelCommands(false);
    Execute(Item{std::move(close)});
    if (depth_ > 0) {
        cutShort_ = true;
        WithholdKernelCommands(true);
    }
}

bool vleVerbQueue::RunNow(Verb verb) {
    if (Busy() || !items_.empty() || closePending_ || closing_) return false;
    Execute(Item{std::move(verb)});
    return true;
}

void vleVerbQueue::Execute(const Item& item) {
    if (item.isKey) {
        MSG m = item.key;
        // The key runs as a verb: a menu it opens (Alt+Space, the system
        // menu) holds what arrives meanwhile like any verb's loop.
        ++depth_;
        replaying_ = true;
        if (replayKey_) replayKey_(m);
        replaying_ = false;
        // As at the end of a verb: a close that came meanwhile no longer cuts
        // anything short (it runs next, whole).
        if (--depth_ == 0) cutShort_ = false;
    } else if (item.verb) {
        replaying_ = false;
        RunFrame(item.verb);
    }
    Idle();
}

void vleVerbQueue::RunFrame(const Verb& verb) {
    struct Frame {
        vleVerbQueue& q;
        explicit Frame(vleVerbQueue& queue) : q(queue) {
            ++q.depth_;
            q.frames_.push_back(q.waits_);
        }
        ~Frame() {
            q.frames_.pop_back();
            if (--q.depth_ == 0) q.cutShort_ = false;
        }
    } frame(*this);
    try {
        verb();
    } catch (const VerbCutShort&) {
        // Ended where the close cut it short: nothing of it runs on.
    }
}

void vleVerbQueue::RunWithin(const Verb& step) { RunFrame(step); }

bool vleVerbQueue::WaitForUser(const std::function<void()>& wait) {
    if (cutShort_) {
        Unwind();
        return false;
    }
    struct Open {
        int& waits;
        explicit Open(int& w) : waits(w) { ++waits; }
        ~Open() { --waits; }
    };
    {
        Open open(waits_);
        wait();
    }
    if (cutShort_) {
        Unwind();
        return false;
    }
    return true;
}

bool vleVerbQueue::InVerbFlow() const {
    return g_queue == this && !frames_.empty() && frames_.back() == waits_ && !KernelCommandRunning() &&
           GetCurrentThreadId() == thread_;
}

void vleVerbQueue::Unwind() const {
    if (InVerbFlow()) throw VerbCutShort{};
}

void vleVerbQueue::Idle() {
    if (g_queue != this || Busy()) return;
    // The verb a close interrupted has returned: the close itself and the
    // verbs before it send their commands again.
    WithholdKernelCommands(false);
    if (items_.empty() || posted_ || !window_ || !IsWindow(window_)) return;
    posted_ = PostMessageA(window_, runMessage_, 0, 0) != FALSE;
}

void vleVerbQueue::RunQueued() {
    posted_ = false;
    // Taken from the messages a running verb lets run: it comes again once
    // that verb has returned.
    if (Busy() || items_.empty()) return;
    Item item = std::move(items_.front());
    items_.pop_front();
    bool last = items_.empty();
    bool wasClose = last && closePending_;
    if (wasClose) closing_ = true;
    Execute(item);
    if (wasClose) {
        closePending_ = false;
        items_.clear();
    }
}

bool vleVerbQueue::HoldsKey(const MSG& m) const {
    if (!IsKeyMessage(m.message) || !m.hwnd || !window_) return false;
    if (m.hwnd != window_ && !IsChild(window_, m.hwnd)) return false;
    if (closePending_) return true;  // dropped: the recorder ends
    if (InputOpen() || (keysOpen_ && keysOpen_())) return false;
    return Busy() || !items_.empty();
}

LRESULT CALLBACK vleVerbQueue::GetMessageHook(int code, WPARAM wp, LPARAM lp) {
    // Every message this thread removes from its queue passes here, the ones
    // a waiting kernel command or verb takes as well as the window's loop's.
    if (code == HC_ACTION && wp == PM_REMOVE && g_queue) {
        // Taken by a loop that the held key being carried out opened: that
        // message is no consequence of the key, and waits its turn.
        g_queue->replaying_ = false;
        MSG* m = reinterpret_cast<MSG*>(lp);
        if (g_queue->HoldsKey(*m)) {
            vleVerbQueue& q = *g_queue;
            if (!q.closePending_) {
                // Translated now, with the keyboard as it is while the key is
                // taken; its characters follow it into the queue.
                if (m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN) TranslateMessage(m);
                Item item;
                item.key = *m;
                item.isKey = true;
                q.items_.push_back(item);
                q.Idle();
            }
            m->message = WM_NULL;  // dispatched as nothing
        }
    }
    return CallNextHookEx(nullptr, code, wp, lp);
}

bool RecorderBusy() {
    return KernelCommandRunning() || (g_queue && (g_queue->Busy() || g_queue->Waiting()));
}

bool RunVerbNow(const std::function<void()>& step) {
    if (g_queue) return g_queue->RunNow(step);
    if (KernelCommandRunning()) return false;
    step();
    return true;
}

}  // namespace vlpc
