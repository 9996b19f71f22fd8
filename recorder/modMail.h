// Sending a dictation as an e-mail attachment through the user's mail
// program: the session and message controls of the main window behind a
// small interface of our own, and the send step over them.
#pragma once

#include <cstdint>
#include <string>

namespace vlpc {

enum class MailStatus { Ok, Failed, NoMailProgram };

// Session control: sign on, the session id, sign off.
class IMapiSession {
public:
    virtual ~IMapiSession() = default;
    virtual MailStatus SignOn() = 0;
    virtual uintptr_t SessionID() = 0;
    virtual MailStatus SignOff() = 0;
};

// Message control: one message composed with one attachment, then sent.
class IMapiMessages {
public:
    virtual ~IMapiMessages() = default;
    virtual void SetSessionID(uintptr_t id) = 0;
    virtual void Compose() = 0;
    virtual void SetMsgSubject(const std::string& text) = 0;
    virtual void SetMsgNoteText(const std::string& text) = 0;
    virtual std::string MsgNoteText() = 0;
    virtual void SetAttachmentIndex(long index) = 0;
    virtual void SetAttachmentPosition(long position) = 0;
    virtual void SetAttachmentPathName(const std::string& path) = 0;
    virtual void SetAttachmentName(const std::string& name) = 0;
    // dialog: the mail program shows the message to the user before it goes.
    virtual MailStatus Send(bool dialog) = 0;
};

// The controls SendVoxletByMail uses; null arguments put the platform's
// Simple MAPI controls back.
void SetMailControls(IMapiSession* session, IMapiMessages* messages);

// The texts for the user, in the chosen language.
std::string MailSuccessText();
std::string MailFailureText(MailStatus why = MailStatus::Failed);

// Sends path as the attachment of a new message "Voxlet"; result is the
// message for the user ("" when the path is empty). Sets vle.MailBusy while it runs.
void SendVoxletByMail(const std::string& path, std::string& result);
void SendVoxletByMail(const std::string& path, std::string& result, IMapiSession& session, IMapiMessages& messages);

}  // namespace vlpc
