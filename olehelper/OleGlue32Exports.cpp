// The exports of OleGlue32.dll: class objects, unloading and self-registration.
#include "olehelper/CClipBoardHelper.h"
#include "olehelper/COleGlobal.h"
#include "olehelper/COleHelper.h"
#include "olehelper/ComSupport.h"
#include "olehelper/OleGlue32Ifaces.h"
#include "olehelper/OleRegistration.h"

using namespace olehelper;

namespace {

ClassFactory<COleHelper> g_oleHelperFactory;
ClassFactory<CClipBoardHelper> g_clipBoardHelperFactory;
ClassFactory<COleGlobal> g_oleGlobalFactory;

}  // namespace

extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  if (IsEqualCLSID(clsid, CLSID_OleHelper))
    factory = &g_oleHelperFactory;
  else if (IsEqualCLSID(clsid, CLSID_ClipBoardHelper))
    factory = &g_clipBoardHelperFactory;
  else if (IsEqualCLSID(clsid, CLSID_OleGlobal))
    factory = &g_oleGlobalFactory;
  else
    return CLASS_E_CLASSNOTAVAILABLE;
  return factory->QueryInterface(riid, ppv);
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow() { return ModuleRefCount() == 0 ? S_OK : S_FALSE; }

extern "C" HRESULT STDAPICALLTYPE DllRegisterServer() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(ThisModule(), path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  return RegisterServer(path);
}

extern "C" HRESULT STDAPICALLTYPE DllUnregisterServer() { return UnregisterServer(); }
