// The GUIDs of the VLEClient type library, defined from its .idl at build time.
#pragma once

#include "messaging/ComponentIds.h"

extern "C" {
extern const GUID LIBID_VLEClient;
}
