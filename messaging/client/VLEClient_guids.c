/* The GUIDs widl writes from VLEClient.idl. The platform's import library
   already defines IID_IDispatch; the copy from the .idl is renamed away. */
#define IID_IDispatch VLEClient_IID_IDispatch_from_idl
#include "VLEClient_i.c"
