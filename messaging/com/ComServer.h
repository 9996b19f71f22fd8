// The four exports of an in-process server of ours, driven by a description of
// its type library and creatable classes: class factories and registration.
#pragma once

#include <windows.h>

namespace vlcom {

using CreateFunction = HRESULT (*)(REFIID riid, void** out);

struct ComClass {
    const CLSID* clsid;
    const char* progId;   // "VLEServer.clsEvents"
    const char* name;     // "clsEvents"
    CreateFunction create;
};

struct ComServer {
    const GUID* libId;
    WORD majorVersion;
    WORD minorVersion;
    LCID lcid;
    const ComClass* classes;
    int classCount;
};

HRESULT ServerGetClassObject(const ComServer& server, REFCLSID clsid, REFIID riid, void** out);
HRESULT ServerCanUnloadNow();
HRESULT ServerRegister(const ComServer& server);
HRESULT ServerUnregister(const ComServer& server);

}  // namespace vlcom
