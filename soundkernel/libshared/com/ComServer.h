// The four exports of an in-process server of ours, driven by a description of
// its type library and creatable classes: class factories, unloading and
// self-registration.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vlcom {

using CreateFunction = HRESULT (*)(REFIID riid, void** out);

struct ComClass {
    const CLSID* clsid;
    const char* progId;             // "VLEServer.clsEvents", "OleHelper.OleHelper.1"
    const char* independentProgId;  // version-independent ProgID; null: none
    const char* title;              // default value of the ProgID and CLSID keys; null: the ProgID
    bool programmable;              // writes the key "Programmable"
    CreateFunction create;
};

struct ComServer {
    const GUID* libId;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    const ComClass* classes;
    int classCount;
    bool versionKey;  // each class key names the library version under "VERSION"
};

HRESULT ServerGetClassObject(const ComServer& server, REFCLSID clsid, REFIID riid, void** out);
HRESULT ServerCanUnloadNow();
HRESULT ServerRegister(const ComServer& server);
HRESULT ServerUnregister(const ComServer& server);

// One key below HKEY_CLASSES_ROOT; `keyOnly` creates the key without a value.
struct RegistryValue {
    std::string key;
    std::string name;  // empty: the key's default value
    std::string value;
    bool keyOnly = false;
};

std::string GuidText(REFGUID guid);  // "{XXXXXXXX-...}"
// The keys and values one class writes, in order.
std::vector<RegistryValue> ClassRegistration(const ComServer& server, const ComClass& c,
                                             const std::string& modulePath);
// The keys removed again on unregistration (each with everything below it).
std::vector<std::string> ClassRegistrationRoots(const ComClass& c);

}  // namespace vlcom
