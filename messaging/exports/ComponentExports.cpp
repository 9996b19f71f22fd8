// The four exports of a messaging DLL; built into each DLL with that DLL's
// ComponentServer and ComponentSide.
#include "messaging/exports/ComponentExports.h"

#include <windows.h>

#include "messaging/frmPeer.h"

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    // On FreeLibrary only: at process end the window manager is going away anyway.
    if (reason == DLL_PROCESS_DETACH && !reserved) vlmsg::frmPeer::UnregisterClasses(ComponentSide);
    return TRUE;
}

HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
    return vlcom::ServerGetClassObject(ComponentServer, clsid, riid, out);
}
HRESULT WINAPI DllCanUnloadNow() { return vlcom::ServerCanUnloadNow(); }
HRESULT WINAPI DllRegisterServer() { return vlcom::ServerRegister(ComponentServer); }
HRESULT WINAPI DllUnregisterServer() { return vlcom::ServerUnregister(ComponentServer); }

}  // extern "C"
