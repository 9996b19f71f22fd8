/* The GUIDs widl writes from VLEServer.idl. The platform's import library
   already defines IID_IDispatch; the copy from the .idl is renamed away. */
#define IID_IDispatch VLEServer_IID_IDispatch_from_idl
#include "VLEServer_i.c"
