#include "messaging/MessageObject.h"

namespace vlmsg {

using vlcom::BstrToAnsi;

HRESULT PutText(BSTR* out, const std::string& value) {
    if (!out) return E_POINTER;
    *out = vlcom::AnsiToBstr(value);
    return *out ? S_OK : E_OUTOFMEMORY;
}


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

HRESULT MessageObject::get_Action(long* v) {
    if (!v) return E_POINTER;
    *v = record_.Action;
    return S_OK;
}
HRESULT MessageObject::put_Action(long v) {
    record_.Action = static_cast<MsgActions>(v);
    return S_OK;
}
HRESULT MessageObject::get_FileName(BSTR* v) { return PutText(v, record_.FileName); }
HRESULT MessageObject::put_FileName(BSTR v) {
    record_.FileName = BstrToAnsi(v);
    return S_OK;
}
HRESULT MessageObject::get_FileCreationDate(BSTR* v) { return PutText(v, record_.FileCreationDate); }
HRESULT MessageObject::put_FileCreationDate(BSTR v) {
    record_.FileCreationDate = BstrToAnsi(v);
    return S_OK;
}
HRESULT MessageObject::get_FileCreationTime(BSTR* v) { return PutText(v, record_.FileCreationTime); }
HRESULT MessageObject::put_FileCreationTime(BSTR v) {
    record_.FileCreationTime = BstrToAnsi(v);
    return S_OK;
}
HRESULT MessageObject::get_FileLength(long* v) {
    if (!v) return E_POINTER;
    *v = record_.FileLength;
    return S_OK;
}
HRESULT MessageObject::put_FileLength(long v) {
    record_.FileLength = v;
    return S_OK;
}
HRESULT MessageObject::get_FileSize(long* v) {
    if (!v) return E_POINTER;
    *v = record_.FileSize;
    return S_OK;
}
HRESULT MessageObject::put_FileSize(long v) {
    record_.FileSize = v;
    return S_OK;
}
HRESULT MessageObject::get_FileNr(BSTR* v) { return PutText(v, record_.FileNr); }
HRESULT MessageObject::put_FileNr(BSTR v) {
    record_.FileNr = BstrToAnsi(v);
    return S_OK;
}
HRESULT MessageObject::get_GUI(BSTR* v) { return PutText(v, record_.GUI); }
HRESULT MessageObject::put_GUI(BSTR v) {
    record_.GUI = BstrToAnsi(v);
    return S_OK;
}
HRESULT MessageObject::get_PlayerInstalled(VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    *v = ToVariantBool(api_.IsPlayerPresent());
    return S_OK;
}
HRESULT MessageObject::put_PlayerInstalled(VARIANT_BOOL v) {
    record_.PlayerInstalledStored = v != VARIANT_FALSE;
    return S_OK;
}
HRESULT MessageObject::get_RecorderInstalled(VARIANT_BOOL* v) {
    if (!v) return E_POINTER;
    *v = ToVariantBool(api_.IsRecorderPresent());
    return S_OK;
}
HRESULT MessageObject::put_RecorderInstalled(VARIANT_BOOL v) {
    record_.RecorderInstalledStored = v != VARIANT_FALSE;
    return S_OK;
}
HRESULT MessageObject::Clear() {
    record_.Clear();
    return S_OK;
}

}  // namespace vlmsg
