// Kinds of peer messages; the values are those of both type libraries.
#pragma once

namespace vlmsg {

enum MsgActions : long {
    None = 0,
    VLE_Load = 1,
    VLE_LoadWithFile = 2,
    VLE_FileLoad = 3,
    VLE_FileClosed = 4,
    VLE_DictationFinished = 5,
    VLE_SendMail = 6,
};

}  // namespace vlmsg
