// The GUIDs both type libraries define under the same names (each library
// with values of its own), defined from the library's .idl at build time.
#pragma once

#include <windows.h>

extern "C" {
extern const IID IID__clsEvents;
extern const IID DIID___clsEvents;
extern const IID IID__clsMessage;
extern const IID IID__clsApi;
extern const CLSID CLSID_clsEvents;
extern const CLSID CLSID_clsMessage;
extern const CLSID CLSID_clsApi;
}
