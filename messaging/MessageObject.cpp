/*
 * Creates clsMessage objects over a record of their own; QueryInterface answers only the dispatch
 * identities of the dual IID, and Action and Clear get their bodies here.
 */
#include "messaging/MessageObject.h"

namespace vlmsg {

HRESULT MessageObject::Create(const MessagingSide& side, REFIID dualIid, REFIID riid, void** out) {
    return vlcom::CreateAndQuery(new MessageObject(side, dualIid), riid, out);
}

HRESULT MessageObject::QueryInterface(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    if (vlcom::IsDispatchIid(riid, iid_)) {
        *out = static_cast<IMessageDual*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT MessageObject::get_Action(long* v) { return Get(v, record_.Action); }
HRESULT MessageObject::put_Action(long v) {
    // Any long is stored unchecked, including values that no MsgActions member names.
    record_.Action = static_cast<MsgActions>(v);
    return S_OK;
}
HRESULT MessageObject::Clear() {
    record_.Clear();
    return S_OK;
}

}  // namespace vlmsg
