// The exports of OleGlue32.dll: class objects, unloading and self-registration.
#include "olehelper/OleRegistration.h"

// Each export forwards to vlcom with the single server description kOleGlue32Server, which decides
// the classes served and the registry entries written.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  return vlcom::ServerGetClassObject(olehelper::kOleGlue32Server, clsid, riid, ppv);
}

// Takes no server argument, so its answer does not depend on kOleGlue32Server.
extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return vlcom::ServerCanUnloadNow(); }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() { return vlcom::ServerRegister(olehelper::kOleGlue32Server); }

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() {
  return vlcom::ServerUnregister(olehelper::kOleGlue32Server);
}
