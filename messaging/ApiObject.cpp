/*
 * Creates clsApi objects; QueryInterface hands out IApiDual only for the dispatch identities of
 * the dual IID the object was built with.
 */
#include "messaging/ApiObject.h"

namespace vlmsg {

HRESULT ApiObject::Create(REFIID dualIid, REFIID riid, void** out) {
    return vlcom::CreateAndQuery(new ApiObject(dualIid), riid, out);
}

HRESULT ApiObject::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (vlcom::IsDispatchIid(riid, iid_)) {
        *out = static_cast<IApiDual*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

}  // namespace vlmsg
