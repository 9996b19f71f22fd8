// The creatable clsMessage of both components: a message record of its own.
#pragma once

#include "messaging/MessagingSide.h"
#include "messaging/clsApi.h"
#include "messaging/clsMessage.h"
#include "messaging/MessagingInterfaces.h"
#include "soundkernel/libshared/com/DispatchImpl.h"

namespace vlmsg {

class MessageObject : public vlcom::DispatchImpl<IMessageDual>, public vlcom::RefCounted {
public:
    MessageObject(const MessagingSide& side, REFIID iid) : DispatchImpl(iid), iid_(iid), api_(side) {}
    static HRESULT Create(const MessagingSide& side, REFIID dualIid, REFIID riid, void** out);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    HRESULT STDMETHODCALLTYPE get_Action(long* v) override;
    HRESULT STDMETHODCALLTYPE put_Action(long v) override;
    HRESULT STDMETHODCALLTYPE get_FileName(BSTR* v) override;
    HRESULT STDMETHODCALLTYPE put_FileName(BSTR v) override;
    HRESULT STDMETHODCALLTYPE get_FileCreationDate(BSTR* v) override;
    HRESULT STDMETHODCALLTYPE put_FileCreationDate(BSTR v) override;
    HRESULT STDMETHODCALLTYPE get_FileCreationTime(BSTR* v) override;
    HRESULT STDMETHODCALLTYPE put_FileCreationTime(BSTR v) override;
    HRESULT STDMETHODCALLTYPE get_FileLength(long* v) override;
    HRESULT STDMETHODCALLTYPE put_FileLength(long v) override;
    HRESULT STDMETHODCALLTYPE get_FileSize(long* v) override;
    HRESULT STDMETHODCALLTYPE put_FileSize(long v) override;
    HRESULT STDMETHODCALLTYPE get_FileNr(BSTR* v) override;
    HRESULT STDMETHODCALLTYPE put_FileNr(BSTR v) override;
    HRESULT STDMETHODCALLTYPE get_GUI(BSTR* v) override;
    HRESULT STDMETHODCALLTYPE put_GUI(BSTR v) override;
    HRESULT STDMETHODCALLTYPE get_PlayerInstalled(VARIANT_BOOL* v) override;
    HRESULT STDMETHODCALLTYPE put_PlayerInstalled(VARIANT_BOOL v) override;
    HRESULT STDMETHODCALLTYPE get_RecorderInstalled(VARIANT_BOOL* v) override;
    HRESULT STDMETHODCALLTYPE put_RecorderInstalled(VARIANT_BOOL v) override;
    HRESULT STDMETHODCALLTYPE Clear() override;

private:
    const IID& iid_;
    clsApi api_;
    clsMessage record_;
};

// Property helpers shared by the objects.
HRESULT PutText(BSTR* out, const std::string& value);
inline VARIANT_BOOL ToVariantBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

}  // namespace vlmsg
