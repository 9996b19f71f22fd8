// The mail controls over Simple MAPI: MAPI32.DLL (or another library of the
// same exports) loaded by name when the user sends; a missing library or
// export means there is no mail program.
#pragma once

#include "recorder/modMail.h"

#include <windows.h>

#include <string>

namespace vlpc {

class SimpleMapiSession : public IMapiSession {
public:
    explicit SimpleMapiSession(std::string library = "MAPI32.DLL");
    ~SimpleMapiSession() override;
    SimpleMapiSession(const SimpleMapiSession&) = delete;
    SimpleMapiSession& operator=(const SimpleMapiSession&) = delete;

    MailStatus SignOn() override;
    uintptr_t SessionID() override { return session_; }
    MailStatus SignOff() override;

    // An export of the loaded library; null before SignOn or when absent.
    FARPROC Export(const char* name) const { return lib_ ? GetProcAddress(lib_, name) : nullptr; }

private:
    std::string library_;
    HMODULE lib_ = nullptr;
    uintptr_t session_ = 0;
};

class SimpleMapiMessages : public IMapiMessages {
public:
    explicit SimpleMapiMessages(SimpleMapiSession& session) : session_(session) {}

    void SetSessionID(uintptr_t id) override { sessionId_ = id; }
    void Compose() override;
    void SetMsgSubject(const std::string& text) override { subject_ = text; }
    void SetMsgNoteText(const std::string& text) override { note_ = text; }
    std::string MsgNoteText() override { return note_; }
    void SetAttachmentIndex(long index) override {}  // one attachment
    void SetAttachmentPosition(long position) override { position_ = position; }
    void SetAttachmentPathName(const std::string& path) override { pathName_ = path; }
    void SetAttachmentName(const std::string& name) override { name_ = name; }
    MailStatus Send(bool dialog) override;

private:
    SimpleMapiSession& session_;
    uintptr_t sessionId_ = 0;
    std::string subject_, note_, pathName_, name_;
    long position_ = -1;
};

}  // namespace vlpc
