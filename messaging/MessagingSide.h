// What tells the client and the server component apart. Everything else of the
// messaging code is the same for both sides.
#pragma once

namespace vlmsg {

struct MessagingSide {
    enum Role { Client, Server };
    Role role;
    const char* formClass;         // window class of the hidden form
    const char* textBoxClass;      // window class of its receiving text box
    const char* peerTextBoxClass;  // the only class we send messages to
    const char* ownKey;            // "ClientHWND" or "ServerHWND"
    const char* peerKey;
    const char* settingsFile;      // "VEROLAN.INI": a bare name means the Windows folder
    const char* messageBoxTitle;   // title of the "File not found: " box
};

// The two sides as the components build them.
extern const MessagingSide ClientSide;
extern const MessagingSide ServerSide;

}  // namespace vlmsg
