// The classes of VLEServer.dll; the exports are the shared ones.
#include "messaging/ApiObject.h"
#include "messaging/MessageObject.h"
#include "messaging/server/VLEServerIds.h"
#include "messaging/server/clsEvents.h"
#include "messaging/exports/ComponentExports.h"

namespace {

// Builds a message object for the server side, answering to the interface id of clsMessage.
HRESULT CreateMessage(REFIID riid, void** out) {
    return vlmsg::MessageObject::Create(vlmsg::ServerSide, IID__clsMessage, riid, out);
}
// Unlike CreateMessage, this passes no messaging side, only the interface id.
HRESULT CreateApi(REFIID riid, void** out) { return vlmsg::ApiObject::Create(IID__clsApi, riid, out); }

// Each entry pairs a class id and ProgID with the factory that builds it.
const vlcom::ComClass classes[] = {
    {.clsid = &CLSID_clsEvents, .progId = "VLEServer.clsEvents", .create = &vleserver::clsEvents::Create},
    {.clsid = &CLSID_clsMessage, .progId = "VLEServer.clsMessage", .create = &CreateMessage},
    {.clsid = &CLSID_clsApi, .progId = "VLEServer.clsApi", .create = &CreateApi},
};

}  // namespace

// classCount must match the three entries of classes; registration uses the type library id,
// version 63.0 and language id 1033.
const vlcom::ComServer ComponentServer = {.libId = &LIBID_VLEServer, .majorVersion = 63, .minorVersion = 0, .lcid = 1033,
                                          .classes = classes, .classCount = 3, .versionKey = true};
// The messaging side that the shared code of this module works as.
const vlmsg::MessagingSide& ComponentSide = vlmsg::ServerSide;
