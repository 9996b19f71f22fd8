// The peer message texts: building, parsing and sending them to a handle list.
#pragma once

#include <string>

#include "messaging/MessagingSide.h"
#include "messaging/clsMessage.h"

namespace vlmsg {

class clsApi;

// The text of one message of `kind`; kinds 4 to 6 take the file and the
// details from `record`, the others use `text`.
std::string BuildPeerMessage(long kind, const std::string& text, const clsMessage& record);

// Fills `record` from a received text with the keywords `role` understands.
// Returns false when the text held nothing (the record is then untouched).
bool ParsePeerMessage(MessagingSide::Role role, const std::string& text, clsMessage& record);

// Sends the message to every entry of a "##"-separated handle list, in order.
// Returns S_OK, or DISP_E_TYPEMISMATCH at the first entry that is not a
// number (the entries before it have been served).
long SendPeerMessage(clsApi& api, const std::string& handles, const std::string& text, long kind,
                     const clsMessage& record);

// Parameters of the player or recorder command line: the file trimmed of
// blanks, "###gui:" and the GUI when there is one, and "###extern", joined
// without blanks or quotes. Returns false when a value would change where the
// command line is cut into tokens ("###" in it, a "#" at its end, a NUL).
bool LaunchParameters(const std::string& fileName, const std::string& gui, std::string& parameters);

}  // namespace vlmsg
