#include "olehelper/OleRegistration.h"

#include "olehelper/OleGlue32Ifaces.h"

#include <olectl.h>
#include <shlwapi.h>

#include <cstdio>

namespace olehelper {

const ComClassInfo kComClasses[3] = {
    {"OleHelper", CLSID_OleHelper, "OleHelper.OleHelper.1", "OleHelper.OleHelper", true},
    {"ClipBoardHelper", CLSID_ClipBoardHelper, "ClipBoardHelper.ClipBoardHelper.1",
     "ClipBoardHelper.ClipBoardHelper", true},
    {"OleGlobal", CLSID_OleGlobal, "OleGlobal.OleGlobal.1", "OleGlobal.OleGlobal", false},
};

std::string GuidText(REFGUID g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

std::vector<RegistryValue> ClassRegistration(const ComClassInfo& info, const std::string& modulePath) {
  const std::string title = std::string(info.className) + " Class";
  const std::string clsid = GuidText(info.clsid);
  const std::string clsidKey = "CLSID\\" + clsid;
  std::vector<RegistryValue> values = {
      {info.progId, "", title},
      {std::string(info.progId) + "\\CLSID", "", clsid},
      {info.independentProgId, "", title},
      {std::string(info.independentProgId) + "\\CLSID", "", clsid},
      {std::string(info.independentProgId) + "\\CurVer", "", info.progId},
      {clsidKey, "", title},
      {clsidKey + "\\ProgID", "", info.progId},
      {clsidKey + "\\VersionIndependentProgID", "", info.independentProgId},
      {clsidKey + "\\InprocServer32", "", modulePath},
      {clsidKey + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {clsidKey + "\\TypeLib", "", GuidText(LIBID_MYOLEGLUE32Lib)},
  };
  if (info.programmable) values.push_back({clsidKey + "\\Programmable", "", "", true});
  return values;
}

std::vector<std::string> ClassRegistrationRoots(const ComClassInfo& info) {
  return {info.progId, info.independentProgId, "CLSID\\" + GuidText(info.clsid)};
}

namespace {

bool WriteValue(const RegistryValue& v) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, v.key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG rc = ERROR_SUCCESS;
  if (!v.keyOnly)
    rc = RegSetValueExA(key, v.name.empty() ? nullptr : v.name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(v.value.c_str()), DWORD(v.value.size() + 1));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

HRESULT RegisterServer(const std::string& modulePath) {
  for (const ComClassInfo& info : kComClasses)
    for (const RegistryValue& v : ClassRegistration(info, modulePath))
      if (!WriteValue(v)) return SELFREG_E_CLASS;
  wchar_t wide[MAX_PATH] = {};
  MultiByteToWideChar(CP_ACP, 0, modulePath.c_str(), -1, wide, MAX_PATH);
  ITypeLib* lib = nullptr;
  HRESULT hr = LoadTypeLibEx(wide, REGKIND_REGISTER, &lib);
  if (FAILED(hr)) return SELFREG_E_TYPELIB;
  lib->Release();
  return S_OK;
}

HRESULT UnregisterServer() {
  HRESULT result = S_OK;
  for (const ComClassInfo& info : kComClasses) {
    for (const std::string& root : ClassRegistrationRoots(info)) {
      DWORD rc = SHDeleteKeyA(HKEY_CLASSES_ROOT, root.c_str());
      if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) result = SELFREG_E_CLASS;
    }
  }
  HRESULT hr = UnRegisterTypeLib(LIBID_MYOLEGLUE32Lib, 1, 0, 1033, SYS_WIN32);
  if (FAILED(hr) && hr != TYPE_E_REGISTRYACCESS && hr != TYPE_E_LIBNOTREGISTERED && SUCCEEDED(result))
    result = SELFREG_E_TYPELIB;
  return result;
}

}  // namespace olehelper
