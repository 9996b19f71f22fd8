// Scripted mail controls: sign-on and send answer as told, and every call
// is written down in order, so a test sees what would have been sent.
#pragma once

#include "recorder/modMail.h"
#include "recorder/vleValues.h"

#include <string>
#include <vector>

namespace vlfake {

// Implements both mail interfaces in one object, so a test can hand the same fake in as session
// and as messages. Every setter, sign-on, sign-off and send appends a text to calls; SessionID and
// MsgNoteText only read.
struct FakeMailControls : vlpc::IMapiSession, vlpc::IMapiMessages {
    vlpc::MailStatus signOnResult = vlpc::MailStatus::Ok;
    vlpc::MailStatus sendResult = vlpc::MailStatus::Ok;
    // The id that SessionID returns; when a caller passes it on, it appears as "SessionID=7" in
    // calls.
    uintptr_t sessionId = 7;
    std::vector<std::string> calls;
    bool busySeenAtSend = false;
    std::string note;

    vlpc::MailStatus SignOn() override {
        calls.push_back("SignOn");
        return signOnResult;
    }
    uintptr_t SessionID() override { return sessionId; }
    vlpc::MailStatus SignOff() override {
        calls.push_back("SignOff");
        return vlpc::MailStatus::Ok;
    }
    void SetSessionID(uintptr_t id) override { calls.push_back("SessionID=" + std::to_string(id)); }
    void Compose() override { calls.push_back("Compose"); }
    void SetMsgSubject(const std::string& t) override { calls.push_back("Subject=" + t); }
    void SetMsgNoteText(const std::string& t) override {
        // Kept so that MsgNoteText returns the text that was last set.
        note = t;
        calls.push_back("NoteText=[" + t + "]");
    }
    std::string MsgNoteText() override { return note; }
    void SetAttachmentIndex(long i) override { calls.push_back("AttachmentIndex=" + std::to_string(i)); }
    void SetAttachmentPosition(long p) override { calls.push_back("AttachmentPosition=" + std::to_string(p)); }
    void SetAttachmentPathName(const std::string& p) override { calls.push_back("AttachmentPathName=" + p); }
    void SetAttachmentName(const std::string& n) override { calls.push_back("AttachmentName=" + n); }
    vlpc::MailStatus Send(bool dialog) override {
        // Records vle.MailBusy at the moment of sending, so a test can check that the flag was set
        // while Send ran.
        busySeenAtSend = vlpc::vle.MailBusy;
        calls.push_back(dialog ? "Send(dialog)" : "Send");
        return sendResult;
    }
};

}  // namespace vlfake
