// The per-thread set of a messaging component: the shared message record, the
// system helpers, the hidden receiving form and the notifier that tells every
// listening object of the thread that a message came in.
#pragma once

#include <string>
#include <vector>

#include "messaging/MessagingSide.h"
#include "messaging/clsApi.h"
#include "messaging/clsMessage.h"
#include "messaging/frmPeer.h"

namespace vlmsg {

class PeerListener {
public:
    virtual ~PeerListener() = default;
    virtual void OnMessage() = 0;
};

class PeerThread : private TextReceiver {
public:
    // The calling thread's set for `side`, created at its first use, with a
    // reference for the caller; null when the hidden form cannot be made.
    static PeerThread* Acquire(const MessagingSide& side);
    void AddRef() { ++refs_; }
    void Release();

    clsMessage& Record() { return record_; }
    clsApi& Api() { return api_; }
    const MessagingSide& Side() const { return side_; }
    void* TextBox() const { return form_.TextBox(); }
    std::string TextBoxHandle() const;

    void Subscribe(PeerListener* listener);
    void Unsubscribe(PeerListener* listener);

    PeerThread(const PeerThread&) = delete;
    PeerThread& operator=(const PeerThread&) = delete;

private:
    explicit PeerThread(const MessagingSide& side);
    ~PeerThread();
    void TextChanged(const std::string& text) override;

    const MessagingSide& side_;
    long refs_ = 1;
    clsMessage record_;
    clsApi api_;
    frmPeer form_;
    std::vector<PeerListener*> listeners_;
    PeerThread* next_ = nullptr;  // the thread's sets of other sides
};

}  // namespace vlmsg
