/*
 * Sends one mail with at most one attachment through the Simple MAPI functions of a library loaded
 * by name. SimpleMapiSession loads the library at SignOn, logs on and keeps the session handle.
 * SimpleMapiMessages collects the subject, the text and the attachment, then calls MAPISendMail
 * looked up through that session's library. SignOn must therefore have loaded the library before
 * Send can find the mail program.
 */
#include "recorder/SimpleMapi.h"

#include "soundkernel/libshared/uLibraryLoader.h"

#include <mapi.h>

namespace vlpc {

namespace {

// The window the mail program's dialogs belong to.
ULONG_PTR UiParent() { return reinterpret_cast<ULONG_PTR>(GetActiveWindow()); }

}  // namespace

SimpleMapiSession::SimpleMapiSession(std::string library) : library_(std::move(library)) {}

SimpleMapiSession::~SimpleMapiSession() {
    SignOff();
    if (lib_) FreeLibrary(lib_);
}

MailStatus SimpleMapiSession::SignOn() {
    // Loaded at most once; a failed load leaves lib_ null, so Export gives null and the mail
    // program counts as absent.
    if (!lib_) lib_ = vl::LoadLibraryByName(library_.c_str());
    auto logon = reinterpret_cast<LPMAPILOGON>(Export("MAPILogon"));
    // MAPISendMail is checked here as well, so a library without it is refused before any logon
    // dialog appears.
    if (!logon || !Export("MAPISendMail")) return MailStatus::NoMailProgram;
    LHANDLE session = 0;
    ULONG r = logon(UiParent(), nullptr, nullptr, MAPI_LOGON_UI, 0, &session);
    if (r != SUCCESS_SUCCESS) return MailStatus::Failed;
    session_ = session;
    return MailStatus::Ok;
}

MailStatus SimpleMapiSession::SignOff() {
    if (!session_) return MailStatus::Ok;
    auto logoff = reinterpret_cast<LPMAPILOGOFF>(Export("MAPILogoff"));
    // Without a MAPILogoff export the session is simply dropped and counts as ended.
    ULONG r = logoff ? logoff(session_, UiParent(), 0, 0) : SUCCESS_SUCCESS;
    // Cleared whatever the result, so the destructor's SignOff does nothing for a session already
    // signed off.
    session_ = 0;
    return r == SUCCESS_SUCCESS ? MailStatus::Ok : MailStatus::Failed;
}

void SimpleMapiMessages::Compose() {
    subject_.clear();
    note_.clear();
    pathName_.clear();
    name_.clear();
    position_ = -1;
}

MailStatus SimpleMapiMessages::Send(bool dialog) {
    auto send = reinterpret_cast<LPMAPISENDMAIL>(session_.Export("MAPISendMail"));
    if (!send) return MailStatus::NoMailProgram;
    MapiFileDesc file{};
    // A position below zero, as Compose leaves it, is passed as ULONG -1; any other value is
    // passed unchanged.
    file.nPosition = position_ < 0 ? static_cast<ULONG>(-1) : static_cast<ULONG>(position_);
    file.lpszPathName = pathName_.data();
    file.lpszFileName = name_.empty() ? nullptr : name_.data();
    MapiMessage msg{};
    msg.lpszSubject = subject_.data();
    msg.lpszNoteText = note_.data();
    // An empty path means no attachment: the file count is 0 and no file record is passed.
    msg.nFileCount = pathName_.empty() ? 0 : 1;
    msg.lpFiles = pathName_.empty() ? nullptr : &file;
    // MAPI_LOGON_UI lets the library ask for a logon when needed; MAPI_DIALOG adds the send
    // dialog.
    FLAGS flags = MAPI_LOGON_UI | (dialog ? MAPI_DIALOG : 0);
    ULONG r = send(sessionId_, UiParent(), &msg, flags, 0);
    return r == SUCCESS_SUCCESS ? MailStatus::Ok : MailStatus::Failed;
}

}  // namespace vlpc
