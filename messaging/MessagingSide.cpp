#include "messaging/MessagingSide.h"

namespace vlmsg {

const MessagingSide ClientSide = {MessagingSide::Client, "VLEClientForm", "VLEClientTextBox", "VLEServerTextBox",
                                  "ClientHWND", "ServerHWND", "VEROLAN.INI", "VLEClient"};
// The server's "File not found: " box carries the client's title as well.
const MessagingSide ServerSide = {MessagingSide::Server, "VLEServerForm", "VLEServerTextBox", "VLEClientTextBox",
                                  "ServerHWND", "ClientHWND", "VEROLAN.INI", "VLEClient"};

}  // namespace vlmsg
