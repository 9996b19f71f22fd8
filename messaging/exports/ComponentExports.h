// What each messaging DLL gives the shared exports: its classes and its side.
#pragma once

#include "messaging/MessagingSide.h"
#include "soundkernel/libshared/com/ComServer.h"

extern const vlcom::ComServer ComponentServer;
extern const vlmsg::MessagingSide& ComponentSide;
