/*
 * Keeps one set per side and thread in a thread-local list, handing out counted references to it.
 * Acquire reuses the thread's set for the same MessagingSide object or builds one, dropping it
 * when its form has no text box; Release unlinks and deletes at zero. Text arriving in the box is
 * parsed into the shared record, every subscribed listener is told, and the box is cleared.
 */
#include "messaging/PeerThread.h"

#include <algorithm>

#include "messaging/modGlobal.h"
#include "messaging/modHelper.h"

namespace vlmsg {

namespace {
thread_local PeerThread* threadSets = nullptr;
}

PeerThread* PeerThread::Acquire(const MessagingSide& side) {
    for (PeerThread* p = threadSets; p; p = p->next_) {
        // Sides are compared by address, so a copied MessagingSide, as the tests make, gets a set
        // of its own.
        if (&p->side_ == &side) {
            p->AddRef();
            return p;
        }
    }
    PeerThread* p = new PeerThread(side);
    if (!p->form_.TextBox()) {
        delete p;
        return nullptr;
    }
    p->next_ = threadSets;
    threadSets = p;
    return p;
}

PeerThread::PeerThread(const MessagingSide& side)
    : side_(side), api_(side), form_(side, *this) {}

PeerThread::~PeerThread() = default;

void PeerThread::Release() {
    if (--refs_ > 0) return;
    // The set is unlinked before deletion so Acquire never finds a dead set.
    for (PeerThread** link = &threadSets; *link; link = &(*link)->next_) {
        if (*link == this) {
            *link = next_;
            break;
        }
    }
    delete this;
}

std::string PeerThread::TextBoxHandle() const { return HandleText(reinterpret_cast<uintptr_t>(form_.TextBox())); }

void PeerThread::Subscribe(PeerListener* listener) { listeners_.push_back(listener); }

void PeerThread::Unsubscribe(PeerListener* listener) {
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it != listeners_.end()) listeners_.erase(it);
}

void PeerThread::TextChanged(const std::string& text) {
    // The box's own clearing below is a change as well; it carries no message,
    // so both sides raise their event once per message.
    if (text.empty()) return;
    AddRef();  // a handler may release the thread's last object
    ParsePeerMessage(side_.role, text, record_);
    // A handler may unsubscribe itself or others; the copy keeps the loop valid, and the check
    // below skips listeners removed meanwhile.
    std::vector<PeerListener*> snapshot = listeners_;
    for (PeerListener* l : snapshot)
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) l->OnMessage();
    // Clearing re-enters TextChanged with empty text, which returns at once.
    form_.ClearText();
    // May delete this, so it must stay the last step.
    Release();
}

}  // namespace vlmsg
