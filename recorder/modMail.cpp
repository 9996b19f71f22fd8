#include "recorder/modMail.h"

#include "recorder/ApiSupport.h"
#include "recorder/SimpleMapi.h"
#include "recorder/modText.h"
#include "recorder/vleValues.h"

#include <memory>

namespace vlpc {

namespace {

IMapiSession* g_session = nullptr;
IMapiMessages* g_messages = nullptr;

// The busy flag is cleared on every way out.
struct BusyScope {
    BusyScope() { vle.MailBusy = true; }
    ~BusyScope() { vle.MailBusy = false; }
};

}  // namespace

void SetMailControls(IMapiSession* session, IMapiMessages* messages) {
    g_session = session;
    g_messages = messages;
}

std::string MailSuccessText() {
    return IsGerman() ? "Voxlet wurde in Postausgang gestellt." : "Voxlet placed in outbox.";
}

std::string MailFailureText(MailStatus why) {
    std::string text = IsGerman() ? "Fehler beim Versand des Voxlets." : "Error sending Voxlet.";
    if (why == MailStatus::NoMailProgram)
        text += IsGerman() ? "\r\nEs ist kein E-Mail-Programm (MAPI) installiert."
                           : "\r\nNo e-mail program (MAPI) is installed.";
    return text;
}

void SendVoxletByMail(const std::string& path, std::string& result) {
    if (g_session && g_messages) return SendVoxletByMail(path, result, *g_session, *g_messages);
    SimpleMapiSession session;
    SimpleMapiMessages messages(session);
    SendVoxletByMail(path, result, session, messages);
}

void SendVoxletByMail(const std::string& path, std::string& result, IMapiSession& session, IMapiMessages& messages) {
    BusyScope busy;
    if (path.empty()) return;
    MailStatus s = session.SignOn();
    if (s != MailStatus::Ok) {
        result = MailFailureText(s);
        return;
    }
    uintptr_t id = session.SessionID();
    if (id == 0) {
        // Signed on without a session: nothing can be sent, and the user hears so.
        result = MailFailureText();
        return;
    }
    messages.SetSessionID(id);
    messages.Compose();
    messages.SetMsgSubject("Voxlet");
    messages.SetMsgNoteText(" ");
    messages.SetAttachmentIndex(0);
    messages.SetAttachmentPosition(static_cast<long>(messages.MsgNoteText().size()) - 1);
    messages.SetAttachmentPathName(path);
    messages.SetAttachmentName(FileNameOf(path));
    s = messages.Send(true);
    // The session ends either way; an error of the sign-off alone does not
    // undo a message that is already in the outbox.
    session.SignOff();
    result = s == MailStatus::Ok ? MailSuccessText() : MailFailureText(s);
}

}  // namespace vlpc
