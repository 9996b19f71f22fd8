// The classes of VLEClient.dll; the exports are the shared ones.
#include "messaging/ApiObject.h"
#include "messaging/MessageObject.h"
#include "messaging/client/VLEClientIds.h"
#include "messaging/client/clsEvents.h"
#include "messaging/exports/ComponentExports.h"

namespace {

HRESULT CreateMessage(REFIID riid, void** out) {
    return vlmsg::MessageObject::Create(vlmsg::ClientSide, IID__clsMessage, riid, out);
}
HRESULT CreateApi(REFIID riid, void** out) { return vlmsg::ApiObject::Create(IID__clsApi, riid, out); }

const vlcom::ComClass classes[] = {
    {&CLSID_clsEvents, "VLEClient.clsEvents", "clsEvents", &vleclient::clsEvents::Create},
    {&CLSID_clsMessage, "VLEClient.clsMessage", "clsMessage", &CreateMessage},
    {&CLSID_clsApi, "VLEClient.clsApi", "clsApi", &CreateApi},
};

}  // namespace

const vlcom::ComServer ComponentServer = {&LIBID_VLEClient, 87, 0, 1033, classes, 3};
const vlmsg::MessagingSide& ComponentSide = vlmsg::ClientSide;
