// Self-registration of the three classes and the type library.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace olehelper {

struct ComClassInfo {
  const char* className;          // "OleHelper"
  CLSID clsid;
  const char* progId;             // with version
  const char* independentProgId;
  bool programmable;
};
extern const ComClassInfo kComClasses[3];

// One key below HKEY_CLASSES_ROOT; `keyOnly` creates the key without a value.
struct RegistryValue {
  std::string key;
  std::string name;   // empty: the key's default value
  std::string value;
  bool keyOnly = false;
};

std::string GuidText(REFGUID guid);  // "{XXXXXXXX-...}"

// The keys and values one class writes, in order.
std::vector<RegistryValue> ClassRegistration(const ComClassInfo& info, const std::string& modulePath);
// The keys removed again on unregistration (each with everything below it).
std::vector<std::string> ClassRegistrationRoots(const ComClassInfo& info);

HRESULT RegisterServer(const std::string& modulePath);
HRESULT UnregisterServer();

}  // namespace olehelper
