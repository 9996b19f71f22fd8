// The message record: what the last received message said, and what the next
// outgoing message is built from.
#pragma once

#include <cstdint>
#include <string>

#include "messaging/MsgActions.h"

namespace vlmsg {

class clsMessage {
public:
    MsgActions Action = None;
    std::string FileName;
    std::string FileCreationDate;
    std::string FileCreationTime;
    int32_t FileLength = 0;
    int32_t FileSize = 0;
    std::string FileNr;
    std::string GUI;
    // Written values are kept but never read back: reading asks the disk.
    bool PlayerInstalledStored = false;
    bool RecorderInstalledStored = false;

    void Clear() { *this = clsMessage(); }
};

}  // namespace vlmsg
