// The exported boundary of VLEServer.dll: class factories and self-registration.
#include <windows.h>

#include "messaging/MessageObject.h"
#include "messaging/server/VLEServerIds.h"
#include "messaging/server/clsEvents.h"
#include "messaging/com/ComServer.h"
#include "messaging/frmPeer.h"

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
const vlcom::ComServer server = {&LIBID_VLEServer, 63, 0, 1033, classes, 3};

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // On FreeLibrary only: at process end the window manager is going away anyway.
    if (reason == DLL_PROCESS_DETACH && !reserved) vlmsg::frmPeer::UnregisterClasses(vlmsg::ServerSide);
    return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    return vlcom::ServerGetClassObject(server, clsid, riid, out);
}
HRESULT WINAPI DllCanUnloadNow() { return vlcom::ServerCanUnloadNow(); }
HRESULT WINAPI DllRegisterServer() { return vlcom::ServerRegister(server); }
HRESULT WINAPI DllUnregisterServer() { return vlcom::ServerUnregister(server); }

}  // extern "C"
