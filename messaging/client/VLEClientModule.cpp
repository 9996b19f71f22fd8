// The classes of VLEClient.dll; the exports are the shared ones.
#include "messaging/ApiObject.h"
#include "messaging/MessageObject.h"
#include "messaging/client/VLEClientIds.h"
#include "messaging/client/clsEvents.h"
#include "messaging/exports/ComponentExports.h"

namespace {

HRESULT CreateMessage(REFIID riid, void** out) {
    // Builds the record object for the client side and hands it out under the _clsMessage
    // interface.
    return vlmsg::MessageObject::Create(vlmsg::ClientSide, IID__clsMessage, riid, out);
}
HRESULT CreateApi(REFIID riid, void** out) { return vlmsg::ApiObject::Create(IID__clsApi, riid, out); }

// Each entry pairs a CLSID and ProgID with the factory that makes and queries a new object.
const vlcom::ComClass classes[] = {
    {.clsid = &CLSID_clsEvents, .progId = "VLEClient.clsEvents", .create = &vleclient::clsEvents::Create},
    {.clsid = &CLSID_clsMessage, .progId = "VLEClient.clsMessage", .create = &CreateMessage},
    {.clsid = &CLSID_clsApi, .progId = "VLEClient.clsApi", .create = &CreateApi},
};

}  // namespace

// classCount must match the three entries of classes; 1033 is the US English locale of the type
// library.
const vlcom::ComServer ComponentServer = {.libId = &LIBID_VLEClient, .majorVersion = 87, .minorVersion = 0, .lcid = 1033,
                                          .classes = classes, .classCount = 3, .versionKey = true};
const vlmsg::MessagingSide& ComponentSide = vlmsg::ClientSide;
