// The classes of VLEServer.dll; the exports are the shared ones.
#include "messaging/ApiObject.h"
#include "messaging/MessageObject.h"
#include "messaging/server/VLEServerIds.h"
#include "messaging/server/clsEvents.h"
#include "messaging/exports/ComponentExports.h"

namespace {

HRESULT CreateMessage(REFIID riid, void** out) {
    return vlmsg::MessageObject::Create(vlmsg::ServerSide, IID__clsMessage, riid, out);
}
HRESULT CreateApi(REFIID riid, void** out) { return vlmsg::ApiObject::Create(IID__clsApi, riid, out); }

const vlcom::ComClass classes[] = {
    {&CLSID_clsEvents, "VLEServer.clsEvents", "clsEvents", &vleserver::clsEvents::Create},
    {&CLSID_clsMessage, "VLEServer.clsMessage", "clsMessage", &CreateMessage},
    {&CLSID_clsApi, "VLEServer.clsApi", "clsApi", &CreateApi},
};

}  // namespace

const vlcom::ComServer ComponentServer = {&LIBID_VLEServer, 63, 0, 1033, classes, 3};
const vlmsg::MessagingSide& ComponentSide = vlmsg::ServerSide;
